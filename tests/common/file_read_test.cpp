#include "common/file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <string>

#include "tests/core/test_support.h"

namespace ravenlog {
namespace {

// The code of a failed file call: errno on POSIX, GetLastError on Windows.
std::error_code SystemCode([[maybe_unused]] int posix, [[maybe_unused]] int windows) {
#if defined(_WIN32)
  return {windows, std::system_category()};
#else
  return {posix, std::generic_category()};
#endif
}

class ReadWholeFileTest : public testing::Test {
 protected:
  ReadWholeFileTest() {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("ravenlog-file-read-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  ~ReadWholeFileTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = dir_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  std::filesystem::path dir_;
};

TEST_F(ReadWholeFileTest, ReadsEveryByteOfSmallAndLargeFiles) {
  // The large one is read in parts at once where the machine has more than one core.
  std::string large(40u << 20, '\0');
  std::mt19937 random(7);
  for (char& c : large) c = static_cast<char>(random());
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"small", std::string("{52 a\r\n\0{49 b", 13)},
      {"large", large},
  };
  for (const auto& [name, bytes] : cases) {
    ByteBuffer read;
    read.append("old content");
    EXPECT_FALSE(ReadWholeFile(write(name, bytes), read)) << name;
    EXPECT_EQ(read.size(), bytes.size()) << name;
    EXPECT_TRUE(read.view() == bytes) << name;
  }
}

TEST_F(ReadWholeFileTest, AFailureNamesTheFileWithTheCodeAndTheReason) {
  const struct {
    const char* name;
    std::filesystem::path path;
    std::error_code code;
    const char* reason;
  } cases[] = {
      {"a missing file", dir_ / "missing.doc", SystemCode(ENOENT, 2), "файл или папка не найдены"},
      {"a missing folder", dir_ / "gone" / "x.doc", SystemCode(ENOENT, 3), "файл или папка не найдены"},
      {"a folder", dir_, std::make_error_code(std::errc::is_a_directory), "это папка, а не файл"},
  };
  for (const auto& c : cases) {
    ByteBuffer read;
    const std::optional<FileFailure> failure = ReadWholeFile(c.path, read);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->path, c.path) << c.name;
    EXPECT_EQ(failure->code, c.code) << c.name;
    EXPECT_EQ(failure->reason, c.reason) << c.name;
  }
}

// Anything but a regular file is refused at once: reading a named pipe would wait for a writer,
// and a device such as /dev/zero never ends.
TEST_F(ReadWholeFileTest, PipesAndDevicesAreRefusedWithoutWaiting) {
  const test::TempDir dir;
  const std::filesystem::path fifo = test::MakePipe(dir, "pipe.doc");
  ASSERT_FALSE(fifo.empty());
#if defined(_WIN32)
  const std::filesystem::path devices[] = {fifo, "NUL", dir_ / "nul"};
#else
  const std::filesystem::path devices[] = {fifo, "/dev/zero", "/dev/null"};
#endif
  for (const std::filesystem::path& path : devices) {
    ByteBuffer read;
    const std::optional<FileFailure> failure = ReadWholeFile(path, read);
    ASSERT_TRUE(failure) << path;
    EXPECT_EQ(failure->code, MakeErrorCode(FileErrc::NotRegularFile)) << path;
    EXPECT_EQ(failure->reason, "это не обычный файл") << path;
    EXPECT_EQ(read.size(), 0u) << path;
  }
}

// Every part of a large file is read through the one open file, so a file renamed over the path
// after opening does not mix into the snapshot.
TEST_F(ReadWholeFileTest, AFileRenamedOverThePathDoesNotMixIn) {
  const std::string first(20u << 20, 'a');
  const std::filesystem::path path = write("log.doc", first);
  const std::filesystem::path other = write("other.doc", std::string(first.size(), 'b'));
  InputFile file;
  ASSERT_FALSE(file.open(path));
#if defined(_WIN32)
  // Windows renames nothing over an open file; the game's way there is to move the open log aside
  // and start a new one at its path.
  std::filesystem::rename(path, dir_ / "old.doc");
#endif
  std::filesystem::rename(other, path);
  ByteBuffer read;
  ASSERT_FALSE(ReadAll(file, read));
  EXPECT_TRUE(read.view() == first);
}

TEST_F(ReadWholeFileTest, WhatIsAppendedDuringTheReadIsReadToo) {
  const std::filesystem::path path = write("log.doc", "{52 a\r\n");
  InputFile file;
  ASSERT_FALSE(file.open(path));
  std::ofstream(path, std::ios::binary | std::ios::app) << "{49 b\r\n";
  ByteBuffer read;
  ASSERT_FALSE(ReadAll(file, read));
  EXPECT_EQ(read.view(), "{52 a\r\n{49 b\r\n");
}

TEST_F(ReadWholeFileTest, ALackOfMemoryIsAFailureNotACrash) {
  const std::filesystem::path path = write("log.doc", std::string(1u << 20, 'x'));
  const ScopedByteBufferLimitForTesting limit(std::size_t{64} * 1024);
  ByteBuffer read;
  const std::optional<FileFailure> failure = ReadWholeFile(path, read);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, std::make_error_code(std::errc::not_enough_memory));
  EXPECT_EQ(failure->reason, "недостаточно памяти");
}

}  // namespace
}  // namespace ravenlog
