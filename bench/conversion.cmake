# Benchmarks of the conversion.
add_executable(bench_conversion bench_conversion.cpp)
target_link_libraries(bench_conversion PRIVATE ravenlog_bench_support ravenlog_core ravenlog_build_flags benchmark::benchmark)
# Loading a log in parts, first screen and whole document, with the process's memory.
add_executable(ravenlog-bench-load bench_load.cpp)
target_link_libraries(ravenlog-bench-load PRIVATE ravenlog_load ravenlog_bench_support ravenlog_build_flags)
