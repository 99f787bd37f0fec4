#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/utf8.h"

namespace ravenlog::test {

// UTF-8 test text as the Windows-1251 bytes that logs and documents hold.
inline std::string Cp1251(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(static_cast<char>(EncodeByte(CodePage::Cp1251, NextUtf8(utf8, pos))));
  return out;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("ravenlog-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a command printed and how it ended.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs a shell command line; its standard error goes through a file in dir.
inline Outcome RunCommand(const TempDir& dir, const std::string& commandLine) {
  const auto errFile = dir.path() / "stderr.txt";
  const std::string command = commandLine + " 2>" + errFile.string();
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), [](FILE*) { return 0; });
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  const int status = pclose(pipe.release());
  return {WEXITSTATUS(status), out, ReadFile(errFile)};
}

}  // namespace ravenlog::test
