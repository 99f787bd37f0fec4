/*
 * Gives tests scratch files, pipes and a way to run a command and collect what it printed, with a
 * Windows and a POSIX implementation behind the same functions. A command line can be put together
 * with Quoted and WithTimeout and passed to RunCommand along with a TempDir. RunCommand reads
 * standard output through a pipe and standard error back from stderr.txt in that folder, so a
 * second run with the same TempDir overwrites the first one's file.
 */
#include "tests/core/test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "common/codepage.h"
#include "common/utf8.h"

namespace ravenlog::test {

std::string Quoted(const std::string& argument) {
#if defined(_WIN32)
  return "\"" + argument + "\"";
#else
  std::string out = "'";
  for (const char c : argument) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
#endif
}

std::string Cp1251(std::string_view utf8) {
  std::string out;
  // NextUtf8 moves pos past the character it decodes, which is what ends the loop; each character
  // gives one byte.
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(static_cast<char>(EncodeByte(CodePage::Cp1251, NextUtf8(utf8, pos))));
  return out;
}

TempDir::TempDir() {
  std::random_device random;
  // The random number keeps the folders of tests running at the same time apart.
  path_ = std::filesystem::temp_directory_path() / ("ravenlog-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // With ec a failed removal is reported there and not thrown, since an exception leaving a
  // destructor would end the program.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  // Text mode on Windows would turn each LF into CR LF and spoil tests of line ends.
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

#if defined(_WIN32)

std::filesystem::path MakePipe(const TempDir& dir, const std::string& name) {
  const std::filesystem::path pipe =
      L"\\\\.\\pipe\\" + dir.path().filename().wstring() + L"-" + std::filesystem::path(name).wstring();
  // Open for the rest of the test run: the pipe exists only while its server end does.
  const HANDLE server =
      CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return {};
  return pipe;
}

std::filesystem::path EndlessDevice() { return "NUL"; }

std::string WithTimeout(int, const std::string& commandLine) { return commandLine; }

namespace {

std::wstring Wide(std::string_view utf8) {
  // The first call only measures: without an output buffer it returns the length in UTF-16 units.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

}  // namespace

// Through cmd.exe, in binary, with the command line as UTF-16: the ANSI code page would lose a
// Cyrillic argument and text mode would hide a CR the tool wrote.
Outcome RunCommand(const TempDir& dir, const std::string& commandLine) {
  const auto errFile = dir.path() / "stderr.txt";
  // cmd /c drops the first and the last quote of a line that starts with one.
  const std::wstring command = L"\"" + Wide(commandLine) + L" 2>\"" + errFile.wstring() + L"\"\"";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(_wpopen(command.c_str(), L"rb"), [](FILE*) { return 0; });
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  // _pclose waits for the command to end, so stderr.txt is complete when it is read below.
  const int status = _pclose(pipe.release());
  return {status, out, ReadFile(errFile)};
}

#else

std::filesystem::path MakePipe(const TempDir& dir, const std::string& name) {
  const std::filesystem::path pipe = dir.path() / name;
  // mkfifo also fails when the name is already taken; the caller then gets an empty path.
  if (::mkfifo(pipe.c_str(), 0600) != 0) return {};
  return pipe;
}

std::filesystem::path EndlessDevice() { return "/dev/zero"; }

std::string WithTimeout(int seconds, const std::string& commandLine) {
  return "timeout " + std::to_string(seconds) + " " + commandLine;
}

Outcome RunCommand(const TempDir& dir, const std::string& commandLine) {
  const auto errFile = dir.path() / "stderr.txt";
  const std::string command = commandLine + " 2>" + errFile.string();
  // The deleter does nothing because pclose is called by hand below, where its status is needed.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), [](FILE*) { return 0; });
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  const int status = pclose(pipe.release());
  // pclose returns a wait status, not the exit code: on Linux an exit with 124 arrives as 124 *
  // 256 = 31744.
  return {WEXITSTATUS(status), out, ReadFile(errFile)};
}

#endif

}  // namespace ravenlog::test
