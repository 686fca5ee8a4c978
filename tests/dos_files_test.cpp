// Tests of the DOS view of the host file system: aliases, attributes, search
// masks and wildcards, sorted listings, change of directory, opening and
// reading files. Each test works in a fresh folder under /tmp.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ascii_case.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "dos_names_model.h"

namespace {

// Drives the file layer through its DOS calls and compares the outcome with tables of expected
// names, attributes and paths. The layer keeps its current directory in shared state, DosFiles, so
// the fixture points that state at its own folder before each of its tests and back at the host
// root afterwards; relative DOS paths in the tests depend on this. FindAll runs a search from
// first match to last, and Describe turns the result into one string, so a single comparison
// covers names, attributes and order. Host builds the host-side path that a DOS path is expected
// to reach.
struct Found {
  std::string name;
  int attr;
};

// Each entry is followed by a space, the last one too, so expected strings end in a space and an
// empty listing gives an empty string.
std::string Describe(const std::vector<Found>& list) {
  std::string out;
  for (const Found& f : list) out += f.name + ":" + std::to_string(f.attr) + " ";
  return out;
}

// An empty result can mean no match or no such folder; first receives the code of DosFindFirst,
// which tells the two apart. Any code other than DosOk ends the loop.
std::vector<Found> FindAll(const std::string& pattern, uint8_t mask, int* first = nullptr) {
  std::vector<Found> out;
  DosSearch search;
  std::string name;
  uint8_t attr = 0;
  int result = DosFindFirst(pattern, mask, search, name, attr);
  if (first != nullptr) *first = result;
  while (result == DosOk) {
    out.push_back({name, attr});
    result = DosFindNext(search, name, attr);
  }
  return out;
}

class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An 8.3 name, so its DOS name does not depend on its siblings in /tmp.
    char templ[] = "/tmp/dfXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    // The layer reports canonical host paths, so root_ must have its links resolved too, or the
    // string comparisons with Host() would fail where /tmp is a link. Given a null buffer,
    // realpath allocates the result, which is freed below.
    char* real = realpath(templ, nullptr);
    ASSERT_NE(real, nullptr);
    root_ = real;
    free(real);
    ResetDosFiles(root_);
  }
  // The walk visits a folder before it descends into it, so the chmod takes effect before
  // increment tries to open that folder. Symbolic links are passed over because chmod would change
  // their target instead.
  void TearDown() override {
    std::error_code ec;
    // Locked folders are opened again so that they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
    // The state outlives the test, so it must not keep naming a folder that has just been removed.
    ResetDosFiles("/");
  }
  std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
  // The temporary stream is closed at the end of the statement, so the content is in the file when
  // the caller goes on. The parent folder must exist already.
  void MakeFile(const std::string& rel, const std::string& content = "x") const {
    std::ofstream(Host(rel), std::ios::binary) << content;
  }
  // A failed ASSERT leaves only this helper; the calling test records the failure and carries on.
  void MakeDir(const std::string& rel) const { ASSERT_EQ(mkdir(Host(rel).c_str(), 0755), 0) << rel; }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string CurrentDir() const {
    std::string dir;
    EXPECT_TRUE(DosGetCurrentDir('C', dir));
    return dir;
  }

  std::string root_;
};

TEST_F(DosFilesTest, AliasesFollowSortedHostOrder) {
  // Names chosen so that each alias rule shows: a real 8.3 file that takes
  // the first number, a case clash, a numbering past 9 that shrinks the base.
  struct Case {
    std::string host;
    std::string dos;
  };
  // Valid 8.3 names claim their upper-case form before any alias is numbered: longna~1.gif holds
  // LONGNA~1.GIF, so longname1.gif starts at ~2. Where a name is invalid, the base loses blanks,
  // plus signs, inner dots and non-ASCII bytes and is cut to fit; if nothing is left it becomes an
  // underscore.
  std::vector<Case> cases = {
      {"Cat.GIF", "CAT.GIF"},
      {"FOO.GIF", "FOO.GIF"},  // sorts before foo.gif, so keeps its name
      {"foo.gif", "FOO~1.GIF"},
      {"longna~1.gif", "LONGNA~1.GIF"},
      {"longname1.gif", "LONGNA~2.GIF"},
      {"longname2.gif", "LONGNA~3.GIF"},
      {"my picture.jpeg", "MYPICT~1.JPE"},
      {"caf\xc3\xa9.gif", "CAF~1.GIF"},
      {"\xe6\x97\xa5\xe6\x9c\xac.gif", "_~1.GIF"},
      {"a.b.c", "AB~1.C"},
      {"README", "README"},
      {"x+y.gif", "XY~1.GIF"},
      {"name.", "NAME~1"},
      {".profile", "PROFIL~1"},
  };
  // Zero padding makes byte order equal numeric order, so file i gets number i + 1. PICTUR~9 fills
  // all eight places; from i = 9 the number is 10 and the base gives up a letter, as in PICTU~10.
  for (int i = 0; i <= 10; ++i) {
    const std::string number = std::to_string(i + 1);
    cases.push_back({"picture" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".gif",
                     (i < 9 ? "PICTUR~" : "PICTU~") + number + ".GIF"});
  }
  for (const Case& c : cases) MakeFile(c.host);
  // Listings come in byte order of the host names, so after this sort row i belongs to entry i + 2
  // of the listing, behind "." and "..".
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.host < b.host; });

  for (int pass = 0; pass < 2; ++pass) {  // the same folder gives the same names
    // The mask must include the hidden bit, or .profile would be left out and the count below
    // would not fit.
    const std::vector<Found> found = FindAll("*.*", 63);
    ASSERT_EQ(found.size(), cases.size() + 2) << Describe(found);
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(found[i + 2].name, cases[i].dos)
          << cases[i].host << ": have " << found[i + 2].name << ", want " << cases[i].dos;
  }
  // Aliases are names to open by, like the names they stand for.
  std::string host;
  // FOO.GIF and foo.gif differ only in case, so the alias is what reaches the second one. The last
  // lookup uses neither an alias nor the exact host name, but the long name in another case.
  ASSERT_TRUE(DosToHostPath("foo~1.gif", host));
  EXPECT_EQ(host, Host("foo.gif"));
  ASSERT_TRUE(DosToHostPath("FOO.GIF", host));
  EXPECT_EQ(host, Host("FOO.GIF"));
  ASSERT_TRUE(DosToHostPath("cat.gif", host));
  EXPECT_EQ(host, Host("Cat.GIF"));
  ASSERT_TRUE(DosToHostPath("MY PICTURE.JPEG", host));
  EXPECT_EQ(host, Host("my picture.jpeg"));
}

TEST_F(DosFilesTest, AttributesAndSearchMask) {
  MakeDir("sub");
  MakeDir(".git");
  MakeFile("plain.gif");
  MakeFile(".hidden.gif");
  // Link targets are relative to the link's own folder. The first target does not exist and the
  // second link points at itself, so neither can be followed; both are still expected in the
  // listing as ordinary files, while linkdir takes the directory attribute of its target.
  ASSERT_EQ(symlink("nowhere", Host("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", Host("loop").c_str()), 0);
  ASSERT_EQ(symlink("sub", Host("linkdir").c_str()), 0);
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);

  // Sorted host order: .git .hidden.gif dangling linkdir loop pipe plain.gif sub
  const std::string all =
      ".:16 ..:16 GIT~1:18 HIDDEN~1.GIF:34 DANGLING:32 LINKDIR:16 LOOP:32 PIPE:32 "
      "PLAIN.GIF:32 SUB:16 ";
  struct Case {
    int mask;
    const char* want;
  };
  // Mask bits add entries and never remove ordinary files. An entry needs each of its special bits
  // in the mask: GIT~1 is 18, hidden 2 plus directory 16, so it is missing with either bit alone.
  const Case cases[] = {
      {0, "DANGLING:32 LOOP:32 PIPE:32 PLAIN.GIF:32 "},
      {AttrDirectory, ".:16 ..:16 DANGLING:32 LINKDIR:16 LOOP:32 PIPE:32 PLAIN.GIF:32 SUB:16 "},
      {AttrHidden, "HIDDEN~1.GIF:34 DANGLING:32 LOOP:32 PIPE:32 PLAIN.GIF:32 "},
      {AttrHidden | AttrDirectory, all.c_str()},
      {63, all.c_str()},
  };
  for (const Case& c : cases) {
    const std::string have = Describe(FindAll("*.*", uint8_t(c.mask)));
    EXPECT_EQ(have, c.want) << "mask " << c.mask << ": have " << have << ", want " << c.want;
  }
  // A drive without a backslash means the current directory of that drive. The folder .git stays
  // out because its alias GIT~1 has no extension.
  const std::string gifs = Describe(FindAll("C:*.GIF", 63));
  EXPECT_EQ(gifs, "HIDDEN~1.GIF:34 PLAIN.GIF:32 ") << "have " << gifs;
}

TEST_F(DosFilesTest, DotEntriesComeFirstExceptAtRoot) {
  MakeFile("!first");  // '!' sorts before '.', yet "." and ".." still lead
  const std::vector<Found> here = FindAll("*.*", 16);
  ASSERT_GE(here.size(), 3u);
  EXPECT_EQ(Describe(here), ".:16 ..:16 !FIRST:32 ");

  // The content of the host root is unknown here, so only the absence of the dot entries is
  // checked.
  for (const Found& f : FindAll("C:\\*.*", 63))
    EXPECT_TRUE(f.name != "." && f.name != "..") << "root lists " << f.name;
  int first = -1;
  // An existing folder without a match and a folder that cannot be found must give different
  // codes; a drive other than C counts as the latter.
  EXPECT_TRUE(FindAll("C:\\*.NO~", 63, &first).empty());
  EXPECT_EQ(first, DosNoMoreFiles);
  FindAll("NOSUCH\\*.*", 63, &first);
  EXPECT_EQ(first, DosPathNotFound);
  FindAll("D:\\*.*", 63, &first);
  EXPECT_EQ(first, DosPathNotFound);
}

TEST(DosWildcardMatchTest, EightThreeFields) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Base and extension are matched as separate fields. A ? also accepts a missing place at the end
  // of a field, so A?.GIF takes A.GIF. A * fills the rest of its field and what follows it there
  // is ignored, so C*T.GIF takes CXY.GIF. A pattern without a dot asks for an empty extension,
  // which is why * rejects A.GIF.
  const Case cases[] = {
      {"*.*", "README", true},         {"*.*", "A.GIF", true},
      {"*", "README", true},           {"*", "A.GIF", false},
      {"*.GIF", "A.GIF", true},        {"*.GIF", "LONGNA~1.GIF", true},
      {"*.gif", "a.GiF", true},        {"*.GIF", "A", false},
      {"*.GIF", "A.GIT", false},       {"A?.GIF", "A.GIF", true},
      {"A?.GIF", "AB.GIF", true},      {"A?.GIF", "ABC.GIF", false},
      {"?.GIF", "AB.GIF", false},      {"C*T.GIF", "CXY.GIF", true},
      {"*.GI?", "A.GI", true},         {"*.G?F", "A.GIF", true},
      {"ABC", "ABCD", false},          {"ABC.", "ABC", true},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"*.*", ".", true},              {"*.*", "..", true},
      {"*.GIF", "..", false},          {"", "A", false},
  };
  for (const Case& c : cases) {
    const bool have = DosWildcardMatch(c.pattern, c.name);
    EXPECT_EQ(have, c.match) << c.pattern << " vs " << c.name << ": have " << have << ", want "
                             << c.match;
  }
}

TEST(DosNamesTest, NumberingMatchesTryingEveryNumberInTurn) {
  struct Case {
    const char* name;
    uint32_t seed;
    int count;
  };
  // The counts grow so that numbers gain digits and bases shrink. About two in five drawn names
  // share one stem and extension and so compete for the same aliases. The seeds are fixed, so a
  // failure can be repeated.
  const Case cases[] = {
      {"a few names", 1, 12}, {"one screen", 2, 48}, {"past 9", 3, 150},
      {"past 99", 4, 600},    {"past 999", 5, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> names = MadeUpFolder(c.seed, c.count);
    const std::vector<std::string> have = AssignDosNames(names);
    const std::vector<std::string> want = ModelDosNames(names);
    ASSERT_EQ(have.size(), want.size());
    // Stops at the first difference, since one wrong number can shift those that follow it.
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(have[i], want[i]) << names[i] << ": have " << have[i] << ", want " << want[i];
  }
}

TEST_F(DosFilesTest, ChangeDirByAliasNameAndPath) {
  MakeDir("Pictures Old");
  MakeDir("sub");
  MakeDir("sub/deep");
  MakeFile("Cat.GIF");
  const std::string base = CurrentDir();
  ASSERT_EQ(base.rfind("C:\\TMP\\", 0), 0u) << base;

  struct Step {
    std::string path;
    bool ok;
    std::string wantDir;  // DOS current directory afterwards
  };
  // The steps form one chain: each starts where the one before ended, and a failed step must leave
  // the directory unchanged. Adding or moving a row changes the starting point of the rows after
  // it. CAT.GIF\.. must fail although it would cancel out as text, because every component passed
  // through has to be a folder.
  const Step steps[] = {
      {"PICTUR~1", true, base + "\\PICTUR~1"},
      {"..", true, base},
      {"pictures old", true, base + "\\PICTUR~1"},
      {"..\\SUB\\.\\Deep", true, base + "\\SUB\\DEEP"},
      {"..\\..", true, base},
      {"NOPE", false, base},
      {"CAT.GIF", false, base},
      {"CAT.GIF\\..", false, base},
      {"D:\\", false, base},
      {"C:", true, base},
      {base + "\\sub\\", true, base + "\\SUB"},
      {"c:deep", true, base + "\\SUB\\DEEP"},
      {"C:\\", true, "C:\\"},
      {"..", false, "C:\\"},
      {"C:\\..", false, "C:\\"},
      {base, true, base},
  };
  for (const Step& s : steps) {
    const bool have = DosChangeDir(s.path);
    EXPECT_EQ(have, s.ok) << s.path << ": have " << have << ", want " << s.ok;
    EXPECT_EQ(CurrentDir(), s.wantDir) << "after " << s.path;
    EXPECT_EQ(DosCurrentDrive(), 'C');
  }
  ASSERT_TRUE(DosChangeDir("SUB\\DEEP"));
  // The host side keeps the spelling on disk, whatever case the DOS path was typed in.
  EXPECT_EQ(DosFiles.hostCurrentDir, Host("sub/deep"));

  std::string dir;
  EXPECT_FALSE(DosGetCurrentDir('D', dir));
  EXPECT_TRUE(DosGetCurrentDir('c', dir));
}

TEST_F(DosFilesTest, ResetCanonicalisesStartFolder) {
  MakeDir("sub");
  // The dot-dot and the trailing slash must be gone from the stored path, and below, a missing
  // start folder falls back to the host root.
  ResetDosFiles(root_ + "/sub/../sub/");
  EXPECT_EQ(DosFiles.hostCurrentDir, Host("sub"));
  ResetDosFiles(root_ + "/missing");
  EXPECT_EQ(DosFiles.hostCurrentDir, "/");
  EXPECT_EQ(CurrentDir(), "C:\\");
}

// Root passes every permission check, so the locked cases run in a child that
// has become the user nobody; the child's exit code carries the outcome.
TEST_F(DosFilesTest, LockedFolderListsEmptyAndCannotBeEntered) {
  // mkdtemp creates the folder for its owner alone; without this the child could not reach
  // anything in it after changing user. The files are made before the locks are set, as an
  // ordinary user could not add inside.gif later.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  MakeDir("locked");
  MakeFile("locked/inside.gif");
  MakeFile("readonly.gif");
  ASSERT_EQ(chmod(Host("locked").c_str(), 0), 0);
  ASSERT_EQ(chmod(Host("readonly.gif").c_str(), 0444), 0);

  // The child inherits a copy of the file layer's state, so the relative DOS paths below still
  // start in the test folder.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group has to change first, because a process that has given up root may no longer change
    // it. Exit code 100 lies outside the failure bits, whose sum is at most 15.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    int failures = 0;
    if (Describe(FindAll("LOCKED\\*.*", 63)) != ".:16 ..:16 ") failures |= 1;
    if (DosChangeDir("LOCKED")) failures |= 2;
    // 33 is the ordinary file attribute 32 plus 1 for read-only.
    if (Describe(FindAll("READONLY.GIF", 63)) != "READONLY.GIF:33 ") failures |= 4;
    DosFile file;
    if (DosOpenFile("LOCKED\\INSIDE.GIF", file)) failures |= 8;
    // _exit ends the child without returning to the test framework, so it neither reports results
    // of its own nor runs TearDown on the folder the parent still uses.
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code means something only after a normal exit; a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot become an ordinary user";
  const int failures = WEXITSTATUS(status);
  EXPECT_FALSE(failures & 1) << "locked folder does not list as . and ..";
  EXPECT_FALSE(failures & 2) << "locked folder entered";
  EXPECT_FALSE(failures & 4) << "read-only file lacks attribute 1";
  EXPECT_FALSE(failures & 8) << "file in locked folder opened";
}

TEST_F(DosFilesTest, OnlyRegularFilesOpen) {
  MakeDir("sub");
  MakeFile("real.gif", "GIF87a");
  // Opening a pipe for reading normally waits for a writer, so a layer that opened it like a file
  // could hang the test.
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("loop", Host("loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("dangling").c_str()), 0);
  ASSERT_EQ(symlink("real.gif", Host("link.gif").c_str()), 0);

  struct Case {
    const char* path;
    bool opens;
  };
  const Case cases[] = {
      {"REAL.GIF", true}, {"link.gif", true},   {"PIPE", false},
      {"SUB", false},     {"LOOP", false},      {"DANGLING", false},
      {"GONE.GIF", false}, {"C:\\DEV\\NULL", false}, {"D:\\REAL.GIF", false},
      {"REAL.GIF\\", false},
  };
  for (const Case& c : cases) {
    DosFile file;
    const bool have = DosOpenFile(c.path, file);
    EXPECT_EQ(have, c.opens) << c.path << ": have " << have << ", want " << c.opens;
    // The descriptor must agree with the returned result, and DosClose is called after failed
    // opens as well.
    EXPECT_EQ(file.fd >= 0, c.opens) << c.path;
    DosClose(file);
  }
  // A file that vanishes after it was listed fails to open.
  MakeFile("brief.gif");
  ASSERT_EQ(Describe(FindAll("BRIEF.GIF", 0)), "BRIEF.GIF:32 ");
  ASSERT_EQ(unlink(Host("brief.gif").c_str()), 0);
  DosFile file;
  EXPECT_FALSE(DosOpenFile("BRIEF.GIF", file));
}

TEST_F(DosFilesTest, BlocksReadUntilEnd) {
  // Byte i is i mod 251, so a block read from the wrong place shows.
  std::string data(70000, '\0');
  // 251 does not divide the block size: 32768 is 130 * 251 + 138, so the second block starts with
  // 138, not 0. With a period of 256 every full block would look the same.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
  MakeFile("big.gif", data);
  MakeFile("exact.gif", data.substr(0, 32768));
  MakeFile("empty.gif", "");

  std::vector<uint8_t> buffer(32768);
  DosFile file;
  ASSERT_TRUE(DosOpenFile("big.gif", file));
  // 32768 + 32768 + 4464 = 70000; the last read, at the end of the file, must return 0.
  const uint32_t wantSizes[] = {32768, 32768, 4464, 0};
  size_t offset = 0;
  for (uint32_t want : wantSizes) {
    EXPECT_FALSE(DosEof(file) && want != 0) << "early end at " << offset;
    const uint32_t have = DosReadBlock(file, buffer.data(), 32768);
    ASSERT_EQ(have, want) << "block at " << offset << ": have " << have << ", want " << want;
    for (uint32_t i = 0; i < have; ++i)
      ASSERT_EQ(buffer[i], uint8_t((offset + i) % 251)) << "byte " << offset + i;
    offset += have;
  }
  EXPECT_TRUE(DosEof(file));
  DosClose(file);
  DosClose(file);  // closing twice is harmless
  EXPECT_EQ(DosReadBlock(file, buffer.data(), 16), 0u);

  ASSERT_TRUE(DosOpenFile("EXACT.GIF", file));
  // The end must be known right after the last byte is read, without a further read that returns
  // 0.
  EXPECT_EQ(DosReadBlock(file, buffer.data(), 32768), 32768u);
  EXPECT_TRUE(DosEof(file)) << "a block ending at the file's end leaves it used up";
  DosClose(file);

  ASSERT_TRUE(DosOpenFile("EMPTY.GIF", file));
  EXPECT_TRUE(DosEof(file));
  DosClose(file);
}

TEST_F(DosFilesTest, HostPathsOfDosPaths) {
  MakeDir("sub");
  MakeFile("sub/Cat.GIF");
  struct Case {
    std::string dos;
    bool ok;
    std::string host;
  };
  const std::string base = CurrentDir();
  const Case cases[] = {
      {"SUB\\CAT.GIF", true, Host("sub/Cat.GIF")},
      {base + "\\sub\\cat.gif", true, Host("sub/Cat.GIF")},
      {"c:sub\\..\\SUB", true, Host("sub")},
      {"", true, root_},
      {"C:\\", true, "/"},
      {"SUB\\NOPE.GIF", false, ""},
      {"NOPE\\CAT.GIF", false, ""},
      {"SUB\\CAT.GIF\\X", false, ""},
      {"D:SUB", false, ""},
      {"C:\\" + std::string(5000, 'A') + "\\X", false, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    const bool have = DosToHostPath(c.dos, host);
    EXPECT_EQ(have, c.ok) << c.dos.substr(0, 40) << ": have " << have << ", want " << c.ok;
    // The output is compared only on success; what a failed call leaves in it is not part of the
    // test.
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
}

}  // namespace
