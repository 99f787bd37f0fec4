# End-to-end benchmark of the main window.
add_executable(ravenlog-bench-e2e bench_e2e.cpp)
target_link_libraries(ravenlog-bench-e2e PRIVATE ravenlog_qt ravenlog_bench_support ravenlog_build_flags)
# The find bar and the pane of matching lines.
add_executable(ravenlog-bench-find bench_find.cpp)
target_link_libraries(ravenlog-bench-find PRIVATE ravenlog_qt ravenlog_bench_support ravenlog_build_flags)
