# Benchmarks of the matcher.
add_executable(bench_search bench_search.cpp)
target_link_libraries(bench_search PRIVATE ravenlog_bench_support ravenlog_search ravenlog_core ravenlog_build_flags benchmark::benchmark)
