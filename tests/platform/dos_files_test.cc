#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/support/existing_names.h"
#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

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

std::string Listing(const Fixture& f) {
  std::string listing;
  for (const std::string& entry : testing_support::DirectoryEntries(f.backend.Directory())) {
    listing += entry + " ";
  }
  return listing;
}

TEST(DosFiles, ANewFileTakesTheOldOnesPlaceOnlyWhenCommitted) {
  Fixture f;
  const std::size_t descriptors_before = testing_support::OpenDescriptors();
  const std::string path = f.backend.PathOf("old.txt");
  { std::ofstream(path) << "a much longer old content"; }
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  FileHandle handle = 0;
  ASSERT_EQ(f.dos.Create("old.txt", handle), 0);
  std::size_t written = 0;
  ASSERT_EQ(f.dos.Write(handle, Bytes("newer"), written), 0);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(testing_support::ReadWholeFile(path), "a much longer old content")
      << "the old file stays while the new one is written";
  EXPECT_EQ(testing_support::ContentsBeside(f.backend.Directory(), "old.txt"), "newer");
  std::int64_t position = -1;
  ASSERT_EQ(f.dos.Seek(handle, 3, 0, position), 0);
  ASSERT_EQ(f.dos.Truncate(handle), 0);
  ASSERT_EQ(f.dos.Seek(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 3);
  ASSERT_EQ(f.dos.Close(handle), 0);
  EXPECT_EQ(testing_support::ReadWholeFile(path), "new");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file mode is kept";
  EXPECT_EQ(Listing(f), "old.txt ");
  EXPECT_EQ(f.dos.Close(handle), dos_error::InvalidHandle);

  ASSERT_EQ(f.dos.Create("old.txt", handle), 0);
  ASSERT_EQ(f.dos.Write(handle, Bytes("dropped"), written), 0);
  f.dos.Discard(handle);
  EXPECT_EQ(testing_support::ReadWholeFile(path), "new") << "a discarded file leaves the old one";
  EXPECT_EQ(Listing(f), "old.txt ") << "and no temporary";

  ASSERT_EQ(f.dos.Create("old.txt", handle), 0);
  ASSERT_EQ(f.dos.Write(handle, Bytes("complete"), written), 0);
  ASSERT_EQ(f.dos.Commit(handle), 0);
  EXPECT_EQ(testing_support::ReadWholeFile(path), "complete") << "in place at the commit";
  ASSERT_EQ(f.dos.Write(handle, Bytes(", then more"), written), 0);
  f.dos.CloseAll();
  EXPECT_EQ(testing_support::ReadWholeFile(path), "complete, then more");
  EXPECT_EQ(Listing(f), "old.txt ");

  ASSERT_EQ(f.dos.Create("old.txt", handle), 0);
  f.dos.CloseAll();
  EXPECT_EQ(testing_support::ReadWholeFile(path), "complete, then more")
      << "a file the program left open at its end is dropped";
  EXPECT_EQ(testing_support::OpenDescriptors(), descriptors_before) << "every file is closed";
}

TEST(DosFiles, RefusalsGiveDosErrorNumbers) {
  Fixture f;
  const std::size_t descriptors_before = testing_support::OpenDescriptors();
  ASSERT_EQ(mkdir(f.backend.PathOf("adir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(f.backend.PathOf("fifo").c_str(), 0666), 0);
  { std::ofstream(f.backend.PathOf("plain")); }
  { std::ofstream(f.backend.PathOf("readonly")); }
  ASSERT_EQ(chmod(f.backend.PathOf("readonly").c_str(), 0444), 0);
  struct Case {
    const char* name;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"adir", dos_error::AccessDenied},  // a directory of that name
      {"fifo", dos_error::AccessDenied},  // not a file: refused at once, not waited on
      {"/dev/null", dos_error::AccessDenied},
      {"readonly", dos_error::AccessDenied},  // no write bit for anyone, even for root
      {"missing/x.txt", dos_error::PathNotFound},
      {"plain/child", dos_error::PathNotFound},
  };
  const testing_support::BlockingCallLimit limit(10);
  for (const Case& c : cases) {
    FileHandle handle = 0;
    EXPECT_EQ(f.dos.Create(c.name, handle), c.expected) << c.name;
  }
  EXPECT_EQ(testing_support::OpenDescriptors(), descriptors_before) << "nothing left open";
  EXPECT_EQ(Listing(f), "adir fifo plain readonly ") << "no temporary left";
}

TEST(DosFiles, HostErrorsBecomeDosErrorNumbers) {
  struct Case {
    int error_number;
    std::uint16_t expected;
  };
  const Case cases[] = {{ENOENT, 2},     {ENOTDIR, 3},      {EMFILE, 4}, {EACCES, 5},
                        {EISDIR, 5},     {EBADF, 6},        {EROFS, 19}, {ENXIO, 20},
                        {ENOMEDIUM, 21}, {EMEDIUMTYPE, 26}, {EIO, 29},   {12345, 31}};
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromErrno(c.error_number), c.expected) << c.error_number;
}

TEST(DosFiles, ReadOnlyFileIsAccessDenied) {
  const std::string failure = testing_support::RunUnprivileged([]() -> std::string {
    Fixture f;
    { std::ofstream(f.backend.PathOf("ro.txt")) << "keep"; }
    if (chmod(f.backend.PathOf("ro.txt").c_str(), 0444) != 0) return "chmod failed";
    FileHandle handle = 0;
    if (f.dos.Create("ro.txt", handle) != dos_error::AccessDenied) return "create was not refused";
    if (testing_support::ReadWholeFile(f.backend.PathOf("ro.txt")) != "keep")
      return "the file changed";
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
