# Benchmarks of the RTF reader and writer.
add_executable(bench_rtf_reader bench_rtf_reader.cpp)
target_link_libraries(bench_rtf_reader PRIVATE ravenlog_rtf ravenlog_core ravenlog_build_flags benchmark::benchmark)
target_compile_definitions(bench_rtf_reader PRIVATE RAVENLOG_GENLOG="$<TARGET_FILE:ravenlog-genlog>")
add_dependencies(bench_rtf_reader ravenlog-genlog)
