// Tests of folders deeper than the host's PATH_MAX: the host calls reach them
// part by part, the working folder and canonical folders are found at any
// depth, and the DOS view (current directory, search, change of directory,
// opening) and a whole headless run work from such a folder. The deep chain
// is made and removed through folder descriptors, as no path call reaches it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/command_line.h"
#include "platform/dos_files.h"
#include "platform/host_paths.h"
#include "platform/exchange.h"
#include "test_support.h"

namespace {

// 25 folders of 200 characters: a path of about 5,000 bytes, past PATH_MAX
// (4,096) by more than one part, each folder the only one in its parent so
// that each gets the alias ~1.
constexpr int Levels = 25;
const std::string LevelName(200, 'd');

class DeepFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fd = open(root_.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fds_.push_back(fd);
    deep_ = root_.path;
    for (int level = 0; level < Levels; ++level) {
      ASSERT_EQ(mkdirat(fd, LevelName.c_str(), 0755), 0) << "level " << level;
      fd = openat(fd, LevelName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      fds_.push_back(fd);
      deep_ += "/" + LevelName;
    }
    ASSERT_GT(deep_.size(), size_t{PATH_MAX});
    picture_ = ReadFileBytes(DUOSCOPE_SOURCE_DIR "/samples/drawing.gif");
    ASSERT_FALSE(picture_.empty());
    const int file = openat(fds_.back(), "Deep.gif", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, picture_.data(), picture_.size()), ssize_t(picture_.size()));
    close(file);
    // A link half way down, back up two folders: canonical paths resolve it.
    ASSERT_EQ(symlinkat("../..", fds_[Levels / 2], "up"), 0);
    startFolder_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }

  void TearDown() override {
    if (startFolder_ >= 0) {
      EXPECT_EQ(fchdir(startFolder_), 0);
      close(startFolder_);
    }
    ResetDosFiles("/");
    // From the bottom up: each folder's entries, then the folder itself.
    for (size_t level = fds_.size(); level-- > 1;) {
      unlinkat(fds_[level], "Deep.gif", 0);
      unlinkat(fds_[level], "up", 0);
      unlinkat(fds_[level - 1], LevelName.c_str(), AT_REMOVEDIR);
    }
    for (int fd : fds_) close(fd);
  }

  void EnterDeepFolder() { ASSERT_EQ(fchdir(fds_.back()), 0); }

  TempFolder root_;
  std::vector<int> fds_;  // the root and each level, open
  std::string deep_;      // host path of the bottom folder
  std::string picture_;   // the bytes of Deep.gif
  int startFolder_ = -1;
};

TEST_F(DeepFolderTest, HostCallsReachEveryDepth) {
  struct stat st {};
  ASSERT_TRUE(HostStat(deep_, st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(HostLstat(deep_ + "/Deep.gif", st));
  EXPECT_EQ(st.st_size, off_t(picture_.size()));
  EXPECT_TRUE(HostAccess(deep_ + "/Deep.gif", R_OK, AT_EACCESS));
  EXPECT_FALSE(HostStat(deep_ + "/nothing", st));
  EXPECT_EQ(errno, ENOENT);

  const int fd = HostOpen(deep_ + "/Deep.gif", O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string bytes(picture_.size() + 1, '\0');
  EXPECT_EQ(read(fd, bytes.data(), bytes.size()), ssize_t(picture_.size()));
  close(fd);
  EXPECT_EQ(bytes.substr(0, picture_.size()), picture_);

  std::string half = root_.path;
  for (int level = 0; level < Levels / 2; ++level) half += "/" + LevelName;
  std::string target;
  ASSERT_TRUE(HostReadLink(half + "/up", target));
  EXPECT_EQ(target, "../..");
}

TEST_F(DeepFolderTest, CanonicalFoldersAtAnyDepth) {
  std::string half = root_.path, twoUp = root_.path;  // where the link is, where it leads
  for (int level = 0; level < Levels / 2; ++level) half += "/" + LevelName;
  for (int level = 0; level < Levels / 2 - 2; ++level) twoUp += "/" + LevelName;
  struct Case {
    std::string path;
    bool ok;
    std::string want;
  };
  const Case cases[] = {
      {deep_, true, deep_},
      {deep_ + "/", true, deep_},
      {deep_ + "/./../" + LevelName + "//.", true, deep_},
      {half + "/up", true, twoUp},                          // the link followed
      {half + "/up/" + LevelName + "/" + LevelName, true, half},
      {half + "/up/../" + LevelName, true, twoUp},          // ".." after the link's target
      {deep_ + "/Deep.gif", false, ""},                     // no folder
      {deep_ + "/Deep.gif/.", false, ""},
      {deep_ + "/missing/..", false, ""},                   // as realpath: missing is missing
  };
  for (const Case& c : cases) {
    std::string have;
    const bool ok = HostCanonicalFolder(c.path, have);
    EXPECT_EQ(ok, c.ok) << c.path.substr(c.path.size() - 60);
    if (ok && c.ok) {
      EXPECT_EQ(have, c.want) << c.path.substr(c.path.size() - 60);
    }
  }
}

TEST_F(DeepFolderTest, WorkingFolderAtAnyDepth) {
  EnterDeepFolder();
  std::string working, canonical;
  ASSERT_TRUE(HostWorkingFolder(working));
  EXPECT_EQ(working, deep_);
  ASSERT_TRUE(HostCanonicalFolder(".", canonical));
  EXPECT_EQ(canonical, deep_);
  ASSERT_TRUE(HostCanonicalFolder("../..", canonical));
  EXPECT_EQ(canonical, deep_.substr(0, deep_.size() - 2 * (LevelName.size() + 1)));
}

// The DOS path of the deep folder is given whole, past DOS's 80 characters:
// a path cut short would name another folder.
TEST_F(DeepFolderTest, DosViewFromTheDeepFolder) {
  EnterDeepFolder();
  std::string top, dir;
  ASSERT_TRUE(ResetDosFiles(root_.path));
  ASSERT_TRUE(DosGetCurrentDir('C', top));
  ASSERT_TRUE(ResetDosFilesToWorkingFolder());
  ASSERT_TRUE(DosGetCurrentDir('C', dir));
  std::string want = top;
  for (int level = 0; level < Levels; ++level) want += "\\DDDDDD~1";
  EXPECT_EQ(dir, want);

  DosSearch search;
  std::string name;
  uint8_t attr = 0;
  ASSERT_EQ(DosFindFirst("*.GIF", 63, search, name, attr), DosOk);
  EXPECT_EQ(name, "DEEP.GIF");
  DosFile file;
  ASSERT_TRUE(DosOpenFile(dir + "\\deep.gif", file));
  std::vector<uint8_t> bytes(picture_.size());
  EXPECT_EQ(DosReadBlock(file, bytes.data(), uint32_t(bytes.size())), uint32_t(picture_.size()));
  DosClose(file);
  std::string dosPath;
  ASSERT_TRUE(DosPathOfHostFile("Deep.gif", dosPath));
  EXPECT_EQ(dosPath, dir + "\\DEEP.GIF");

  ASSERT_TRUE(DosChangeDir(".."));
  std::string parent;
  ASSERT_TRUE(DosGetCurrentDir('C', parent));
  EXPECT_EQ(parent, dir.substr(0, dir.size() - std::string("\\DDDDDD~1").size()));
  ASSERT_TRUE(DosChangeDir(dir));
  EXPECT_EQ(DosFiles.hostCurrentDir, deep_);
}

// The headless runner started in the deep folder, with no --dir and with
// "--dir .", lists it and loads its picture.
TEST_F(DeepFolderTest, HeadlessRunFromTheDeepFolder) {
  TempFolder out;
  EnterDeepFolder();
  for (const char* dir : {"", "."}) {
    SCOPED_TRACE(std::string("--dir \"") + dir + "\"");
    const ScriptRun run = RunScript("END ENTER @state s", dir, out.path);
    EXPECT_EQ(run.result.error, "");
    const auto state = ParseStateFile(run.Read("s.state"));
    ASSERT_TRUE(state.count("PicWidth")) << run.result.transcript;
    EXPECT_NE(state.at("PicWidth"), "0");
  }
}

// `duoscope Deep.gif` from the deep folder: the file is chosen in its folder
// by the DOS path that folder gives it.
TEST_F(DeepFolderTest, PictureNamedFromTheDeepFolder) {
  EnterDeepFolder();
  ResetExchange();
  std::string message, dir;
  HostOptions options;
  options.hasPath = true;
  options.path = "Deep.gif";
  StartPath start;
  ASSERT_TRUE(ResolveStartPath(options, start, message) && ApplyStartPath(start, message)) << message;
  ASSERT_TRUE(DosGetCurrentDir('C', dir));
  EXPECT_EQ(DosFiles.hostCurrentDir, deep_);
  EXPECT_EQ(OpenRequests.openPath, dir + "\\DEEP.GIF");
  ResetExchange();
}

}  // namespace
