#include "tools/tool_main.h"

#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <windows.h>
#endif

namespace ravenlog {

int RunTool(int argc, char** argv, ToolMain main) { return main(argc, argv); }

#if defined(_WIN32)

namespace {

std::string Utf8(const wchar_t* text) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();
  return out;
}

UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { ::SetConsoleOutputCP(consoleCodePage); }

}  // namespace

int RunTool(int argc, wchar_t** argv, ToolMain main) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(Utf8(argv[i]));
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // Text mode would turn every LF into CR LF: an RTF on standard output would differ from the
  // one the program shows, and the messages from those of the Linux build.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The messages are UTF-8; a console shows them as such only in that code page.
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) && ::GetConsoleOutputCP() != CP_UTF8) {
    consoleCodePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
    std::atexit(RestoreConsoleCodePage);
  }
  return main(argc, pointers.data());
}

std::filesystem::path ProgramDir(const char*) {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) return {};
    if (length < file.size()) {
      file.resize(length);
      return std::filesystem::path(file).parent_path();
    }
    file.resize(file.size() * 2);
  }
}

#else

std::filesystem::path ProgramDir(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path();
}

#endif

}  // namespace ravenlog
