# End-to-end benchmark of the main window.
add_executable(ravenlog-bench-e2e bench_e2e.cpp)
target_link_libraries(ravenlog-bench-e2e PRIVATE ravenlog_qt ravenlog_build_flags)
