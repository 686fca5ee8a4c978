// Tests of DOS path expansion against C:'s current directory and of the
// splitting of a path into directory, name and extension.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "platform/dos_path.h"

namespace {

// Replaces "$" with the current directory and "^" with its parent (both
// without the drive), so the table reads the same whatever /tmp holds.
std::string Fill(std::string text, const std::string& current, const std::string& parent) {
  std::string out;
  for (char c : text) {
    if (c == '$')
      out += current;
    else if (c == '^')
      out += parent;
    else
      out += c;
  }
  return out;
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dpXXXXXX";  // an 8.3 name: its DOS name is its own
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(mkdir((root_ + "/pics").c_str(), 0755), 0);
    ResetDosFiles(root_ + "/pics");
    std::string dir;
    ASSERT_TRUE(DosGetCurrentDir('C', dir));
    current_ = dir.substr(2);                          // "\TMP\DOSPAT~1\PICS"
    parent_ = current_.substr(0, current_.rfind('\\'));  // "\TMP\DOSPAT~1"
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    ResetDosFiles("/");
  }
  std::string root_, current_, parent_;
};

TEST_F(DosPathTest, ExpandsAgainstCurrentDirectory) {
  const std::string longName(90, 'n');
  const std::string longUpper(90, 'N');
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {"*.gif", "C:$\\*.GIF"},
      {"c:*.gif", "C:$\\*.GIF"},
      {"\\*.gif", "C:\\*.GIF"},
      {"", "C:$\\"},
      {"C:", "C:$\\"},
      {"sub\\", "C:$\\SUB\\"},
      {".", "C:$"},
      {"..", "C:^"},
      {"..\\x.gif", "C:^\\X.GIF"},
      {"C:\\pics\\.\\a.gif", "C:\\PICS\\A.GIF"},
      {"C:\\a\\..\\..\\b", "C:\\B"},  // ".." never removes the drive
      {"C:\\..", "C:\\"},
      {"C:\\a\\.", "C:\\A"},
      {"C:\\a\\..\\", "C:\\"},
      {"C:/pics/a.gif", "C:\\PICS\\A.GIF"},
      {"d:x.gif", "D:\\X.GIF"},  // no drive D: its directory counts as its root
      {"C:\\caf\xc3\xa9.gif", "C:\\CAF\xc3\xa9.GIF"},
      {"C:\\" + longName + "\\" + longName + ".gif",
       "C:\\" + longUpper + "\\" + longUpper + ".GIF"},
  };
  for (const Case& c : cases) {
    const std::string want = Fill(c.want, current_, parent_);
    const std::string have = DosExpandPath(c.path);
    EXPECT_EQ(have, want) << "\"" << c.path << "\": have " << have << ", want " << want;
  }
}

TEST(DosSplitPathTest, DirectoryNameExtension) {
  const std::string longDir = "C:\\" + std::string(70, 'D') + "\\";
  struct Case {
    std::string path, dir, name, ext;
  };
  const Case cases[] = {
      {"C:\\PICS\\CAT.GIF", "C:\\PICS\\", "CAT", ".GIF"},
      {"C:\\*.GIF", "C:\\", "*", ".GIF"},
      {"C:\\PICS\\", "C:\\PICS\\", "", ""},
      {"C:CAT.GIF", "C:", "CAT", ".GIF"},
      {"A.B.C", "", "A", ".B.C"},
      {"C:\\P.D\\NAME", "C:\\P.D\\", "NAME", ""},
      {longDir + "LONGFILENAME.GIFX", longDir, "LONGFILENAME", ".GIFX"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string dir = "?", name = "?", ext = "?";
    DosSplitPath(c.path, dir, name, ext);
    EXPECT_EQ(dir + "|" + name + "|" + ext, c.dir + "|" + c.name + "|" + c.ext)
        << c.path << ": have " << dir << "|" << name << "|" << ext;
  }
}

}  // namespace
