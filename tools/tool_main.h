#pragma once

#include <filesystem>

// What every command-line tool does before its own work, the same on every system: its
// arguments as UTF-8 (on Windows they come as UTF-16, since the ANSI code page loses Cyrillic
// names), and standard output in binary, so that an RTF keeps its lone LFs.
namespace ravenlog {

using ToolMain = int (*)(int argc, char** argv);

int RunTool(int argc, char** argv, ToolMain main);
#if defined(_WIN32)
int RunTool(int argc, wchar_t** argv, ToolMain main);
#endif

// The folder of the running program, where its "color.ini" is.
std::filesystem::path ProgramDir(const char* argv0);

}  // namespace ravenlog

// The entry point of a tool whose work is `int fn(int argc, char** argv)` with UTF-8 arguments.
#if defined(_WIN32)
#define RAVENLOG_TOOL_MAIN(fn) \
  int wmain(int argc, wchar_t** argv) { return ravenlog::RunTool(argc, argv, fn); }
#else
#define RAVENLOG_TOOL_MAIN(fn) \
  int main(int argc, char** argv) { return ravenlog::RunTool(argc, argv, fn); }
#endif
