# The windows and the program (target ravenlog_qt, executable ravenlog).
target_sources(ravenlog_qt PRIVATE
  twips.h
  main_window_layout.h main_window_layout.cpp
  dialogs.h dialogs.cpp
  window_kit.h window_kit.cpp
  splash_window.h splash_window.cpp
  main_window.h main_window.cpp
  about_window.h about_window.cpp
)
qt_add_resources(ravenlog_qt ravenlog_windows
  PREFIX /ravenlog
  BASE resources
  FILES resources/splash.jpg resources/ravenlog.png
)

qt_add_executable(ravenlog WIN32 main.cpp)
set_target_properties(ravenlog PROPERTIES WIN32_EXECUTABLE ON)
target_link_libraries(ravenlog PRIVATE ravenlog_qt ravenlog_warnings)
install(TARGETS ravenlog RUNTIME DESTINATION bin)
