// Tests of what the file layer learns of single names: the DOS name of one
// entry and the entry a path component stands for, answered by probing for
// case variants where that pays, must be exactly what the whole folder read
// and named gives (the model in dos_names_model), over made-up folders full of
// case twins and alias-like names and over settled system folders.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos_names_model.h"
#include "platform/ascii_case.h"
#include "platform/dos_names.h"
#include "platform/host_folders.h"
#include "test_support.h"

namespace {

TEST(CaseVariantsTest, NumberedInSortedByteOrder) {
  struct Case {
    const char* name;
    uint32_t count, rank;
    const char* first;  // variant 0
    const char* last;   // the last variant
  };
  // Upper case sorts before lower case, so the all-upper variant comes first
  // and the name's rank counts the variants sorting before it.
  const Case cases[] = {
      {"pics", 16, 15, "PICS", "pics"},      {"PICS", 16, 0, "PICS", "pics"},
      {"Pics", 16, 7, "PICS", "pics"},       {"pIcS", 16, 10, "PICS", "pics"},
      {"a1~b.c", 8, 7, "A1~B.C", "a1~b.c"},  {"1234", 1, 0, "1234", "1234"},
      {"", 1, 0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaseVariantCount(c.name), c.count) << c.name;
    EXPECT_EQ(CaseRank(c.name), c.rank) << c.name;
    EXPECT_EQ(CaseVariant(c.name, 0), c.first) << c.name;
    EXPECT_EQ(CaseVariant(c.name, c.count - 1), c.last) << c.name;
    EXPECT_EQ(CaseVariant(c.name, c.rank), c.name) << "variant at its own rank";
  }
  // Every variant of an 11-letter 8.3 name, in rank order, is in byte order.
  const std::string name = "aBcDeFgH.iJk";
  std::string previous;
  for (uint32_t rank = 0; rank < CaseVariantCount(name); ++rank) {
    const std::string variant = CaseVariant(name, rank);
    ASSERT_TRUE(SameIgnoringCase(variant, name)) << variant;
    ASSERT_LT(previous, variant) << "rank " << rank;
    ASSERT_EQ(CaseRank(variant), rank) << variant;
    previous = variant;
  }
}

struct FolderCase {
  std::string name;
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

// The entries a folder is asked about: all of a small folder; of a large one
// (where a folder that has not stood still is read again for every long
// name) about 60 spread over it, and every case twin.
bool Asked(const ListedModel& model, size_t i) {
  const std::vector<std::string>& names = model.hostNames;
  const size_t stride = std::max<size_t>(1, names.size() / 60);
  const auto twin = [&](size_t j) { return j < names.size() && SameIgnoringCase(names[i], names[j]); };
  return i % stride == 0 || twin(i - 1) || twin(i + 1);
}

// What is asked of a folder: its names as listed, upper and lower cased, the
// DOS names in both cases, every spelling of the short 8.3 names, and names
// that stand for nothing (absent, aliases not given, wildcards).
std::vector<std::string> ComponentsToFind(const ListedModel& model) {
  std::vector<std::string> asked = {"NOSUCH", "nosuch.gif", "PICS~1", "PICS~9", "HOLIDA~9.GIF",
                                    "*.GIF",  "a b",        "PICTUR~1", "~1"};
  for (size_t i = 0; i < model.hostNames.size(); ++i) {
    if (!Asked(model, i)) continue;
    const std::string& host = model.hostNames[i];
    for (const std::string& name : {host, UpperAscii(host), LowerAscii(host), model.dosNames[i],
                                    LowerAscii(model.dosNames[i])})
      asked.push_back(name);
    if (IsValid83(host) && CaseLetters(host) <= 4)
      for (uint32_t rank = 0; rank < CaseVariantCount(host); ++rank)
        asked.push_back(CaseVariant(host, rank));
  }
  return asked;
}

// What is named in a folder: its entries, the spellings of the short names
// that are not there, and names that are not there at all.
std::vector<std::string> NamesToName(const ListedModel& model) {
  std::vector<std::string> named = {"nosuch.gif", "NOSUCH.GIF", "no such picture.gif", "PICS~1"};
  for (size_t i = 0; i < model.hostNames.size(); ++i) {
    if (!Asked(model, i)) continue;
    const std::string& host = model.hostNames[i];
    named.push_back(host);
    if (IsValid83(host) && CaseLetters(host) <= 4)
      for (uint32_t rank = 0; rank < CaseVariantCount(host); ++rank)
        named.push_back(CaseVariant(host, rank));
  }
  return named;
}

// Compares every answer for one folder with the model's; the first few
// differences are reported.
void ExpectSameAsWholeFolder(const std::string& label, const std::string& dir,
                             KnownFolders& known) {
  ListedModel model;
  ASSERT_TRUE(ListModel(dir, model)) << label;
  int failures = 0;
  for (const std::string& name : NamesToName(model)) {
    const std::string have = DosNameIn(known, dir, name);
    const std::string want = ModelDosNameIn(model, name);
    if (have != want && ++failures <= 5)
      ADD_FAILURE() << label << ": DOS name of " << name << ": have " << have << ", want " << want;
  }
  for (const std::string& component : ComponentsToFind(model)) {
    std::string have = "(none)", want = "(none)";
    FindHostName(known, dir, component, have);
    ModelFindHostName(model, component, want);
    if (have != want && ++failures <= 10)
      ADD_FAILURE() << label << ": entry of " << component << ": have " << have << ", want "
                    << want;
  }
}

// Names of a large folder none of which is a case variant of another.
std::vector<std::string> Filler(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("f" + std::to_string(i) + ".gif");
  return names;
}

TEST(HostFoldersTest, SingleNamesAsTheWholeFolderNamesThem) {
  std::vector<FolderCase> cases = {
      // The first in sorted order of each clash keeps its name.
      {"case twins", {"pics", "PICS", "Pics", "pICs", "pics.gif", "PICS.GIF"}, {}},
      {"lower case alone (all its variants probed)", {"pics", "photo.gif"}, {}},
      {"upper case alone (nothing before it)", {"PICS", "PHOTO.GIF"}, {}},
      {"no letters", {"1234", "12-34.567", "~1", "1~1"}, {}},
      // Valid 8.3 names take the numbers their aliases would have.
      {"alias-like names beside long ones",
       {"holida~1.gif", "HOLIDA~2.GIF", "holiday photograph.gif", "Holiday Photograph.GIF",
        "holiday~", "pics~1", "PICS~2"},
       {}},
      // So many letters that probing never pays in a small folder.
      {"long 8.3 names", {"abcdefgh.ijk", "ABCDEFGH.IJK", "abcdefgh.ijK"}, {}},
      {"folders and files", {"sub.gif", "SUB"}, {"sub", "Sub", "pics"}},
      {"dot names", {".git", ".PROFILE", "a.", "a..b", "x.y.z"}, {}},
  };
  // Large folders: probing pays, so twins are found by probe, not listing.
  FolderCase large{"twins among 3000 names", Filler(3000), {}};
  for (const char* twin : {"pics", "PICS", "Pics", "photo.gif", "F1.GIF", "f2.GIf", "z~1"})
    large.files.push_back(twin);
  cases.push_back(large);
  cases.push_back({"made-up folder of 300", MadeUpFolder(7, 300), {}});
  cases.push_back({"made-up folder of 1200", MadeUpFolder(8, 1200), {}});

  TempFolder root;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string dir = root.File("c" + std::to_string(i));
    root.MakeFolder("c" + std::to_string(i));
    for (const std::string& folder : cases[i].folders) ASSERT_EQ(mkdir((dir + "/" + folder).c_str(), 0755), 0);
    for (const std::string& file : cases[i].files) std::ofstream(dir + "/" + file) << "x";
    KnownFolders known;  // each folder afresh, as in a new process
    ExpectSameAsWholeFolder(cases[i].name, dir, known);
  }
}

bool StoodStill(const std::string& dir) {
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && st.st_ctime + 3 < time(nullptr) &&
         st.st_mtime + 3 < time(nullptr);
}

// Folders that have stood still are kept: what one question learned answers
// the next. Real folders with real case twins (the kernel's netfilter
// headers have xt_DSCP.h beside xt_dscp.h).
TEST(HostFoldersTest, KeptKnowledgeOfSettledFoldersAsTheWholeFolder) {
  int compared = 0;
  for (const char* dir : {"/usr/bin", "/usr/include/linux/netfilter", "/usr/share/perl/5.36"}) {
    if (!StoodStill(dir)) continue;
    KnownFolders known;
    // An 8.3 name is named and found without reading the folder.
    ListedModel model;
    ASSERT_TRUE(ListModel(dir, model));
    const auto shortName = std::find_if(model.hostNames.begin(), model.hostNames.end(),
                                        [](const std::string& n) { return IsValid83(n) && CaseRank(n) < 8; });
    if (shortName != model.hostNames.end()) {
      std::string found;
      EXPECT_EQ(DosNameIn(known, dir, *shortName), UpperAscii(*shortName));
      EXPECT_TRUE(FindHostName(known, dir, UpperAscii(*shortName), found));
      ASSERT_EQ(known.folders.count(dir), 1u) << dir << " not kept";
      EXPECT_FALSE(known.folders[dir].listed) << dir << " read whole for " << *shortName;
    }
    ExpectSameAsWholeFolder(dir, dir, known);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no system folder has stood still";
}

// A kept folder's identity is checked once a round: a change is found at the
// first question of the next round, never later. The folder must stand still
// first to be kept at all, so this waits for it.
TEST(HostFoldersTest, KeptFolderIsCheckedAgainInEachRound) {
  TempFolder root;
  root.MakeFolder("d");
  const std::string dir = root.File("d");
  std::ofstream(dir + "/photo.gif") << "x";
  while (!StoodStill(dir)) usleep(100 * 1000);
  KnownFolders known;
  ASSERT_EQ(DosNameIn(known, dir, "photo.gif"), "PHOTO.GIF");
  ASSERT_EQ(known.folders.count(dir), 1u) << "not kept";

  // A case twin that sorts first takes the name; within the round the kept
  // answer stands, from the next round on the folder is asked again.
  std::ofstream(dir + "/PHOTO.gif") << "x";
  EXPECT_EQ(DosNameIn(known, dir, "photo.gif"), "PHOTO.GIF");
  RecheckKnownFolders(known);
  ListedModel model;
  ASSERT_TRUE(ListModel(dir, model));
  EXPECT_EQ(DosNameIn(known, dir, "photo.gif"), ModelDosNameIn(model, "photo.gif"));
  EXPECT_NE(ModelDosNameIn(model, "photo.gif"), "PHOTO.GIF");
  std::string found;
  ASSERT_TRUE(FindHostName(known, dir, "PHOTO.GIF", found));
  EXPECT_EQ(found, "PHOTO.gif");
}

// Root passes every permission check, so this runs in a child that has
// become the user nobody; its exit code carries the outcome.
TEST(HostFoldersTest, FolderThatCannotBeReadIsProbedAsGiven) {
  TempFolder root;
  ASSERT_EQ(chmod(root.path.c_str(), 0755), 0);
  root.MakeFolder("locked");
  const std::string dir = root.File("locked");
  for (const char* name : {"pics", "PICS", "Pics"}) std::ofstream(dir + "/" + name) << "x";
  ASSERT_EQ(chmod(dir.c_str(), 0311), 0);  // searchable, not readable
  struct Case {
    const char* component;
    const char* want;  // "" for none
  };
  // As no listing can be had, the spelling given is tried, then lower case,
  // then upper case; a DOS name is given as if the entry stood alone.
  const Case cases[] = {{"pICS", "pics"}, {"PICS", "PICS"}, {"Pics", "Pics"},
                        {"piCS", "pics"}, {"NOPE", ""},     {"PICS~1", ""}};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    int failures = 0;
    KnownFolders known;
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::string have;
      if (!FindHostName(known, dir, cases[i].component, have)) have.clear();
      if (have != cases[i].want) failures |= 1 << i;
    }
    if (DosNameIn(known, dir, "Pics") != "PICS") failures |= 64;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  chmod(dir.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot become an ordinary user";
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FALSE(WEXITSTATUS(status) & (1 << i))
        << cases[i].component << ": want " << (*cases[i].want ? cases[i].want : "none");
  EXPECT_FALSE(WEXITSTATUS(status) & 64) << "Pics: want PICS, as if it stood alone";
}

}  // namespace
