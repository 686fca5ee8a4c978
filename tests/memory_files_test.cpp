// Tests of the memory drive M:: its files named as a host folder of the same
// names would name them, listed, opened and read like host files, replaced
// and removed, the names and sizes it refuses, and the drive being no drive
// at all while it holds no files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/memory_files.h"
#include "platform/platform.h"
#include "platform/exchange.h"
#include "test_support.h"

namespace {

// Byte i of a file made with seed s is (7i + s) mod 251: two files, or two
// places in one, never read alike.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((7 * i + seed) % 251);
  return bytes;
}

bool Put(const std::string& name, const std::string& bytes) {
  return PutMemoryFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// "NAME:attribute host-name" for each result of a search, in order.
std::vector<std::string> Listing(const std::string& pattern, int* first = nullptr) {
  std::vector<std::string> out;
  DosSearch search;
  std::string name;
  uint8_t attr = 0;
  int result = DosFindFirst(pattern, AttrReadOnly | AttrHidden | AttrDirectory | AttrArchive, search, name, attr);
  if (first != nullptr) *first = result;
  for (; result == DosOk; result = DosFindNext(search, name, attr))
    out.push_back(name + ":" + std::to_string(attr) + " " + DosFoundHostName(search));
  return out;
}

// What reading a file in the reader's 32 KB blocks gives: each block's
// length and the end-of-file test after it, then every byte read.
std::string ReadTrace(DosFile& file) {
  std::string trace = "size " + std::to_string(DosFileSize(file)) + (DosEof(file) ? " at end;" : ";");
  std::string bytes;
  std::vector<uint8_t> buffer(32768);
  for (int block = 0; block < 8 && !DosEof(file); ++block) {
    const uint32_t got = DosReadBlock(file, buffer.data(), 32768);
    bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
    trace += " " + std::to_string(got) + (DosEof(file) ? " end" : "");
  }
  return trace + " | " + bytes;
}

// The bytes of a ReadTrace, without the lengths.
std::string BytesOf(const std::string& trace) { return trace.substr(trace.find(" | ") + 3); }

std::string OpenAndRead(const std::string& path) {
  DosFile file;
  if (!DosOpenFile(path, file)) return "cannot open " + path;
  const std::string trace = ReadTrace(file);
  DosClose(file);
  return trace;
}

std::string CurrentDir(char drive) {
  std::string dir;
  return DosGetCurrentDir(drive, dir) ? dir : "no drive";
}

class MemoryDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMemoryFiles();
    ASSERT_TRUE(ResetDosFiles(folder_.path));
    hostDir_ = CurrentDir('C');
  }
  void TearDown() override {
    ClearMemoryFiles();
    ResetDosFiles("/");
  }

  TempFolder folder_;
  std::string hostDir_;
};

TEST_F(MemoryDriveTest, NamesAreThoseOfAHostFolderOfTheSameNames) {
  // Each naming rule shows: a case clash (the first in byte order keeps the
  // name), a real 8.3 name of an alias's form taking its number, long names
  // numbered in order, a dot name (hidden), a name with a backslash.
  const std::vector<std::string> names = {
      "FOO.GIF", "Foo.gif", "foo.gif", "longna~1.gif", "longname1.gif", "longname2.gif",
      "my picture.jpeg", ".hidden.gif", "back\\slash.png", "README", "a.b.c"};
  for (const std::string& name : names) {
    ASSERT_TRUE(Put(name, "x")) << name;
    folder_.Write(name, "x");
  }

  std::vector<std::string> host = Listing(hostDir_ + "\\*.*");
  const std::vector<std::string> memory = Listing("M:\\*.*");
  ASSERT_EQ(host.size(), names.size() + 2) << "the folder lists \".\" and \"..\" first";
  host.erase(host.begin(), host.begin() + 2);
  // The host's files here are writable (32, hidden 34); memory files are
  // read-only as well (33, 35), and named the same.
  for (std::string& entry : host) {
    const size_t at = entry.find(':');
    entry[at + 2] = static_cast<char>(entry[at + 2] + 1);
  }
  EXPECT_EQ(memory, host) << "the drive's root lists no \".\" or \"..\"";
  ASSERT_FALSE(memory.empty());
  EXPECT_EQ(memory[0], "HIDDEN~1.GIF:35 .hidden.gif") << "a dot name comes first in byte order, hidden";
}

TEST_F(MemoryDriveTest, NamesThatClashAreOpenedByNameAndByAlias) {
  // Sorted: FOO.GIF, Foo.gif, foo.gif; each holds bytes of its own.
  ASSERT_TRUE(Put("foo.gif", Pattern(10, 3)));
  ASSERT_TRUE(Put("FOO.GIF", Pattern(10, 1)));
  ASSERT_TRUE(Put("Foo.gif", Pattern(10, 2)));
  EXPECT_EQ(Listing("M:*.GIF"),
            (std::vector<std::string>{"FOO.GIF:33 FOO.GIF", "FOO~1.GIF:33 Foo.gif", "FOO~2.GIF:33 foo.gif"}));

  struct Case {
    const char* path;
    unsigned seed;
  };
  const Case cases[] = {
      {"M:\\FOO.GIF", 1},   {"M:\\FOO~1.GIF", 2}, {"m:\\foo~2.gif", 3},
      {"M:\\foo.gif", 1},   // a DOS name is matched first, in any case
      {"M:\\Foo.gif", 1},   // so is the name given, which is FOO.GIF's
      {"M:FOO~1.GIF", 2},   // no backslash: the drive's current folder, its root
      {"M:\\.\\FOO.GIF", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenAndRead(c.path), "size 10; 10 end | " + Pattern(10, c.seed)) << c.path;

  // Removing the first hands its name to the next, as in a host folder.
  ASSERT_TRUE(RemoveMemoryFile("FOO.GIF"));
  EXPECT_EQ(Listing("M:*.GIF"), (std::vector<std::string>{"FOO.GIF:33 Foo.gif", "FOO~1.GIF:33 foo.gif"}));
  std::string dosPath;
  ASSERT_TRUE(DosPathOfMemoryFile("foo.gif", dosPath));
  EXPECT_EQ(dosPath, "M:\\FOO~1.GIF");
  EXPECT_FALSE(DosPathOfMemoryFile("FOO.GIF", dosPath)) << "removed";
}

TEST_F(MemoryDriveTest, FileReadsAsTheSameHostFileReads) {
  // Sizes at and around the reader's 32 KB block, and none.
  const size_t sizes[] = {0, 1, 32767, 32768, 32769, 65536, 70000};
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    ClearMemoryFiles();
    const std::string bytes = Pattern(size, static_cast<unsigned>(size % 97));
    ASSERT_TRUE(Put("pic.gif", bytes));
    folder_.Write("pic.gif", bytes);
    const std::string host = OpenAndRead(hostDir_ + "\\PIC.GIF");
    EXPECT_EQ(OpenAndRead("M:\\PIC.GIF"), host);
    EXPECT_EQ(BytesOf(host), bytes) << "the host file reads whole";

    // A move of the read position, then the rest: the same on both.
    for (uint64_t offset : {uint64_t{0}, uint64_t{size / 2}, uint64_t{size}, uint64_t{size + 5}}) {
      DosFile onHost, inMemory;
      ASSERT_TRUE(DosOpenFile(hostDir_ + "\\PIC.GIF", onHost));
      ASSERT_TRUE(DosOpenFile("M:\\PIC.GIF", inMemory));
      EXPECT_EQ(DosSeek(inMemory, offset), DosSeek(onHost, offset));
      EXPECT_EQ(ReadTrace(inMemory), ReadTrace(onHost)) << "after a seek to " << offset;
      DosClose(onHost);
      DosClose(inMemory);
      EXPECT_FALSE(DosFileOpen(inMemory));
    }
  }
}

TEST_F(MemoryDriveTest, ReplacedOrRemovedFileReadsOnWhereItIsOpen) {
  ASSERT_TRUE(Put("cat.gif", Pattern(40000, 1)));
  DosFile open;
  ASSERT_TRUE(DosOpenFile("M:\\CAT.GIF", open));
  EXPECT_EQ(DosFiles.lastOpenedName, "CAT.GIF") << "the title names it";

  ASSERT_TRUE(Put("cat.gif", Pattern(5, 2))) << "the same name replaces";
  EXPECT_EQ(Listing("M:\\*.*"), std::vector<std::string>{"CAT.GIF:33 cat.gif"});
  EXPECT_EQ(BytesOf(OpenAndRead("M:\\CAT.GIF")), Pattern(5, 2)) << "opened again: the new bytes";

  ASSERT_TRUE(RemoveMemoryFile("cat.gif"));
  EXPECT_FALSE(RemoveMemoryFile("cat.gif")) << "gone already";
  EXPECT_EQ(OpenAndRead("M:\\CAT.GIF"), "cannot open M:\\CAT.GIF");
  EXPECT_EQ(BytesOf(ReadTrace(open)), Pattern(40000, 1)) << "the open file reads its own bytes to the end";
  DosClose(open);
}

TEST_F(MemoryDriveTest, PathsOnTheDriveAreThoseOfOneFolder) {
  ASSERT_TRUE(Put("cat.gif", "GIF87a"));
  folder_.Write("here.gif", "GIF87a");
  struct Case {
    const char* path;
    char current;  // the drive made current first
    bool opens, changesDir;
  };
  const Case cases[] = {
      {"M:\\CAT.GIF", 'C', true, false},
      {"M:CAT.GIF", 'C', true, false},
      {"CAT.GIF", 'M', true, false},          // the current drive's folder
      {"CAT.GIF", 'C', false, false},         // not in C:'s current folder
      {"HERE.GIF", 'M', false, false},
      {"C:HERE.GIF", 'M', true, false},       // C: keeps its current folder
      {"\\CAT.GIF", 'M', true, false},
      {"M:\\", 'C', false, true},             // the root: a folder, no file
      {"M:", 'C', false, true},
      {"M:\\.", 'C', false, true},
      {"M:\\..", 'C', false, false},          // nothing above the root
      {"M:\\..\\CAT.GIF", 'C', false, false},
      {"M:\\CAT.GIF\\", 'C', false, false},   // a file is no folder
      {"M:\\CAT.GIF\\..", 'C', false, false},
      {"M:\\SUB\\CAT.GIF", 'C', false, false},
      {"M:\\DOG.GIF", 'C', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(DosChangeDir(std::string(1, c.current) + ":"));
    DosFile file;
    EXPECT_EQ(DosOpenFile(c.path, file), c.opens);
    DosClose(file);
    const bool changed = DosChangeDir(c.path);
    EXPECT_EQ(changed, c.changesDir);
    if (changed) {
      EXPECT_EQ(DosCurrentDrive(), 'M');
      EXPECT_EQ(CurrentDir('M'), "M:\\");
      EXPECT_EQ(DosExpandPath("x.gif"), "M:\\X.GIF");
      std::string host;
      EXPECT_FALSE(DosToHostPath(c.path, host)) << "no host path on the memory drive";
    }
    EXPECT_EQ(CurrentDir('C'), hostDir_) << "C: keeps its folder";
  }
}

TEST_F(MemoryDriveTest, DriveIsNoDriveWhileItHoldsNoFiles) {
  // Every question about M: is answered as for Q:, a letter with no drive,
  // until a file is put; then M: is a drive.
  const auto answers = [](char letter) {
    const std::string drive(1, letter);
    std::string out;
    DosFile file;
    out += DosOpenFile(drive + ":\\CAT.GIF", file) ? "opens " : "no open ";
    DosClose(file);
    int first = 0;
    const size_t listed = Listing(drive + ":\\*.*", &first).size();
    out += std::to_string(listed) + " listed, " + std::to_string(first) + "; ";
    out += CurrentDir(letter) + "; ";
    out += DosExpandPath(drive + ":cat.gif") + "; ";
    out += DosChangeDir(drive + ":\\") ? "entered, " : "not entered, ";
    out += DosChangeDir(drive + ":") ? "current" : "not current";
    DosChangeDir("C:");
    return out;
  };
  const std::string noDrive = answers('Q');
  EXPECT_EQ(noDrive, "no open 0 listed, 3; no drive; Q:\\CAT.GIF; not entered, not current");
  EXPECT_EQ(answers('M'), "no open 0 listed, 3; no drive; M:\\CAT.GIF; not entered, not current");

  ASSERT_TRUE(Put("cat.gif", "GIF87a"));
  EXPECT_EQ(answers('M'), "opens 1 listed, 0; M:\\; M:\\CAT.GIF; entered, current");

  // Emptied while current, it stays the current drive, listing nothing,
  // until another drive is made current.
  ASSERT_TRUE(DosChangeDir("M:\\"));
  ASSERT_TRUE(RemoveMemoryFile("cat.gif"));
  int first = 0;
  EXPECT_TRUE(Listing("*.*", &first).empty());
  EXPECT_EQ(first, DosNoMoreFiles);
  EXPECT_EQ(CurrentDir('M'), "M:\\");
  ASSERT_TRUE(DosChangeDir("C:"));
  EXPECT_EQ(answers('M'), "no open 0 listed, 3; no drive; M:\\CAT.GIF; not entered, not current");
}

TEST_F(MemoryDriveTest, RefusesWhatNoHostFileCouldBe) {
  struct Case {
    const char* label;
    std::string name;
    bool taken;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"dot", ".", false},
      {"dot dot", "..", false},
      {"a slash", "a/b.gif", false},
      {"a NUL byte", std::string("a\0b.gif", 7), false},
      {"256 bytes", std::string(256, 'a'), false},
      {"255 bytes", std::string(255, 'a'), true},
      {"a backslash", "a\\b.gif", true},
      {"three dots", "...", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Put(c.name, "x"), c.taken) << c.label;
    EXPECT_EQ(MemoryDriveHoldsFiles(), c.taken) << c.label;
    ClearMemoryFiles();
  }
  // The size is checked before a byte is read or a byte allocated.
  const uint8_t byte = 0;
  EXPECT_FALSE(PutMemoryFile("big.gif", &byte, MaxMemoryFileBytes + 1));
  EXPECT_FALSE(PutMemoryFile("none.gif", nullptr, 1));
  EXPECT_TRUE(PutMemoryFile("empty.gif", nullptr, 0));
  ClearMemoryFiles();

  // A full drive takes no new name, but still a file's new bytes.
  for (size_t i = 0; i < MaxMemoryFiles; ++i) ASSERT_TRUE(Put("f" + std::to_string(i), "x")) << i;
  EXPECT_FALSE(Put("one more", "x"));
  EXPECT_TRUE(Put("f0", "new"));
  EXPECT_EQ(BytesOf(OpenAndRead("M:\\F0")), "new");
}

TEST_F(MemoryDriveTest, FileIsAskedOpenByItsNameWhileThePickerWaits) {
  ASSERT_TRUE(Put("dropped picture.gif", "GIF87a"));
  EXPECT_FALSE(RequestOpenMemoryFile("dropped picture.gif")) << "not while the picker is away";
  OpenRequests.welcome = true;
  EXPECT_FALSE(RequestOpenMemoryFile("other.gif")) << "no such file";
  EXPECT_TRUE(RequestOpenMemoryFile("dropped picture.gif"));
  OpenRequests.welcome = false;
  std::string path;
  ASSERT_TRUE(TakeOpenRequest(path));
  EXPECT_EQ(path, "M:\\DROPPE~1.GIF");
  EXPECT_EQ(OpenAndRead(path), "size 6; 6 end | GIF87a");
}

}  // namespace
