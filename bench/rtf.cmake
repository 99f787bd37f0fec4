# Benchmarks of the RTF reader and writer.
add_executable(bench_rtf_reader bench_rtf_reader.cpp)
target_link_libraries(bench_rtf_reader PRIVATE ravenlog_bench_support ravenlog_rtf ravenlog_core ravenlog_build_flags benchmark::benchmark)
