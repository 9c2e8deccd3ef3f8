#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/support/unprivileged.h"
#include "tests/support/files.h"

namespace pc {
namespace {

struct Fixture {
  ScriptedBackend backend;
  Machine machine{backend};
  Dos& dos = machine.dos();
};

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DosFiles, CreateWriteSeekTruncateClose) {
  Fixture f;
  { std::ofstream(f.backend.PathOf("old.txt")) << "a much longer old content"; }
  FileHandle handle = 0;
  ASSERT_EQ(f.dos.OpenForWriting("old.txt", handle), 0);
  std::size_t written = 0;
  ASSERT_EQ(f.dos.Write(handle, Bytes("new"), written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(testing_support::ReadWholeFile(f.backend.PathOf("old.txt")), "newuch longer old content");
  ASSERT_EQ(f.dos.Truncate(handle), 0);
  std::int64_t position = -1;
  ASSERT_EQ(f.dos.Seek(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 3);
  ASSERT_EQ(f.dos.Close(handle), 0);
  EXPECT_EQ(testing_support::ReadWholeFile(f.backend.PathOf("old.txt")), "new");
  EXPECT_EQ(f.dos.Close(handle), dos_error::InvalidHandle);

  ASSERT_EQ(f.dos.Create("old.txt", handle), 0);
  EXPECT_EQ(testing_support::ReadWholeFile(f.backend.PathOf("old.txt")), "") << "create empties an existing file";
}

TEST(DosFiles, RefusalsGiveDosErrorNumbers) {
  Fixture f;
  ASSERT_EQ(mkdir(f.backend.PathOf("adir").c_str(), 0755), 0);
  FileHandle handle = 0;
  EXPECT_EQ(f.dos.Create("adir", handle), dos_error::AccessDenied) << "a directory of that name";
  EXPECT_EQ(f.dos.OpenForWriting("adir", handle), dos_error::AccessDenied);
  EXPECT_EQ(f.dos.Create("missing/x.txt", handle), dos_error::PathNotFound);
  EXPECT_EQ(f.dos.OpenForWriting("missing/x.txt", handle), dos_error::PathNotFound);
  EXPECT_EQ(f.dos.OpenForWriting("nothere", handle), dos_error::FileNotFound);
  { std::ofstream(f.backend.PathOf("plain")); }
  EXPECT_EQ(f.dos.Create("plain/child", handle), dos_error::PathNotFound);
  EXPECT_EQ(f.dos.OpenFiles(), 0u);
}

TEST(DosFiles, ErrnoTable) {
  struct Case {
    int error_number;
    std::uint16_t expected;
  };
  const Case cases[] = {{ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EISDIR, 5},
                        {EBADF, 6},   {EROFS, 19},  {ENXIO, 20}, {ENOMEDIUM, 21},
                        {EMEDIUMTYPE, 26}, {EIO, 29}, {12345, 31}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.error_number), c.expected) << c.error_number;
}

TEST(DosFiles, ReadOnlyFileIsAccessDenied) {
  const std::string failure = testing_support::RunUnprivileged([]() -> std::string {
    Fixture f;
    { std::ofstream(f.backend.PathOf("ro.txt")) << "keep"; }
    if (chmod(f.backend.PathOf("ro.txt").c_str(), 0444) != 0) return "chmod failed";
    FileHandle handle = 0;
    if (f.dos.Create("ro.txt", handle) != dos_error::AccessDenied) return "create was not refused";
    if (f.dos.OpenForWriting("ro.txt", handle) != dos_error::AccessDenied) return "open was not refused";
    if (testing_support::ReadWholeFile(f.backend.PathOf("ro.txt")) != "keep") return "the file changed";
    return "";
  });
  EXPECT_EQ(failure, "");
}

TEST(DosFiles, FullDiskIsAShortWrite) {
  Fixture f;
  std::uint16_t error = 0;
  std::size_t written = 0;
  {
    const testing_support::FileSizeLimit limit(100);
    FileHandle handle = 0;
    ASSERT_EQ(f.dos.Create("big.txt", handle), 0);
    const std::string block(150, 'x');
    error = f.dos.Write(handle, Bytes(block), written);
  }
  EXPECT_EQ(error, 0);
  EXPECT_EQ(written, 100u);
}

}  // namespace
}  // namespace pc
