# Benchmarks of the matcher.
add_executable(bench_search bench_search.cpp)
target_link_libraries(bench_search PRIVATE ravenlog_search ravenlog_core ravenlog_build_flags benchmark::benchmark)
target_compile_definitions(bench_search PRIVATE RAVENLOG_GENLOG="$<TARGET_FILE:ravenlog-genlog>")
add_dependencies(bench_search ravenlog-genlog)
