# Benchmarks of the rich-text view.
add_executable(ravenlog-bench-view bench_view.cpp)
target_link_libraries(ravenlog-bench-view PRIVATE ravenlog_qt ravenlog_bench_support ravenlog_build_flags)
