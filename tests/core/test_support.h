#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/channels.h"
#include "conversion/conversion_run.h"

// Helpers the standard-library tests share; built once as ravenlog_test_support.
namespace ravenlog::test {

// A settings table with every channel shown and black, as at start-up before "color.ini".
inline ChannelSettings Defaults() {
  ChannelSettings settings;
  settings.setDefaults();
  return settings;
}

// Remembers every change of the bar, in order: the maxima, the values, and both in one list in
// which a maximum is told apart from the values by its sign.
class RecordingProgress final : public ProgressSink {
 public:
  explicit RecordingProgress(float initial = 0) : value_(initial) {}
  void setMaximum(float maximum) override {
    maximum_ = maximum;
    maxima.push_back(maximum);
    changes.push_back(-maximum);
  }
  float maximum() const override { return maximum_; }
  void setValue(float value) override {
    value_ = value;
    values.push_back(value);
    changes.push_back(value);
  }
  float value() const { return value_; }

  std::vector<float> maxima;
  std::vector<float> values;
  std::vector<float> changes;

 private:
  float maximum_ = 0;
  float value_;
};

// UTF-8 test text as the Windows-1251 bytes that logs and documents hold.
std::string Cp1251(std::string_view utf8);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& file);

// A named pipe no one writes to, which a reader would wait on for ever. On POSIX it is made at
// dir/name; Windows keeps pipes under \\.\pipe\, so there it is a pipe of that name there.
std::filesystem::path MakePipe(const TempDir& dir, const std::string& name);

// A device that reads without end: /dev/zero, or NUL on Windows (which is empty, but a device all
// the same).
std::filesystem::path EndlessDevice();

// The command line, ended after `seconds` with exit code 124 where the system has `timeout`. On
// Windows, the test's own time limit ends a hang.
std::string WithTimeout(int seconds, const std::string& commandLine);

// What a command printed and how it ended.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// One argument quoted for the system's command line: in single quotes for the POSIX shell, in
// double quotes for Windows (an argument that holds a double quote is not supported).
std::string Quoted(const std::string& argument);

// Runs a shell command line; its standard error goes through a file in dir.
Outcome RunCommand(const TempDir& dir, const std::string& commandLine);

}  // namespace ravenlog::test
