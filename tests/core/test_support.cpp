#include "tests/core/test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "common/codepage.h"
#include "common/utf8.h"

namespace ravenlog::test {

std::string Cp1251(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(static_cast<char>(EncodeByte(CodePage::Cp1251, NextUtf8(utf8, pos))));
  return out;
}

TempDir::TempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("ravenlog-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome RunCommand(const TempDir& dir, const std::string& commandLine) {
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
