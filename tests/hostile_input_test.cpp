// Input a hostile user or a broken machine hands the programs: names and
// arguments with control bytes, scripts that never end, snapshot names that
// are links, an --out folder that fills up. Each gets one plain line and the
// programs' own status, and nothing on the disk is followed or left half.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/printable.h"
#include "test_support.h"

namespace {

TEST(PrintableTest, ControlsAndBrokenUtf8AreShownAsHexAndTheRestStays) {
  struct Case {
    const char* name;
    std::string have, want;
  };
  const Case cases[] = {
      {"plain", "C:\\PICS\\A.GIF", "C:\\PICS\\A.GIF"},
      {"escape and bell", "\x1b]2;PWN\a.gif", "\\x1B]2;PWN\\x07.gif"},
      {"newline and tab", "a\nb\tc", "a\\x0Ab\\x09c"},
      {"delete", "x\x7fy", "x\\x7Fy"},
      {"C1 CSI as UTF-8", "\xc2\x9b" "31m", "\\xC2\\x9B31m"},
      {"C1 NEL and the last C1", "\xc2\x85\xc2\x9f", "\\xC2\\x85\\xC2\\x9F"},
      {"first code point past C1", "\xc2\xa0", "\xc2\xa0"},
      {"lone 0x9B byte", "\x9b", "\\x9B"},
      {"valid UTF-8 kept", "caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x98\x80"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"cut short at the end", "ok\xe2\x96", "ok\\xE2\\x96"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.have), c.want) << c.name;
}

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// The bytes as one word for the shell: inside single quotes every byte but
// the quote itself stands for itself.
std::string Quote(const std::string& raw) { return "'" + raw + "'"; }

// Runs a command line in work (a shell line: the caller quotes), stdin from
// /dev/null unless the line says otherwise.
ProgramRun RunIn(const TempFolder& work, const std::string& line) {
  const std::string command = "cd '" + work.path + "' && " + line + " >stdout.txt 2>stderr.txt";
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFileBytes(work.File("stdout.txt"));
  run.err = ReadFileBytes(work.File("stderr.txt"));
  return run;
}

#ifdef DUOSCOPE_EXE
TEST(HostileInputTest, DuoscopeMessagesShowControlBytesAsHexOnOneLine) {
  TempFolder work;
  work.MakeFolder("pics");
  struct Case {
    const char* name;
    std::string arguments;  // as the shell takes them
    std::string wantErr;
  };
  const Case cases[] = {
      {"missing file", Quote("\x1b]2;PWN\a.gif"), "duoscope: no such file or folder: \\x1B]2;PWN\\x07.gif\n"},
      {"empty PATH", Quote(""), "duoscope: no such file or folder: \"\"\n"},
      {"unknown option", Quote("--\x1b[2J"), "duoscope: unknown option --\\x1B[2J (see duoscope --help)\n"},
      {"phosphor", Quote("--phosphor=\xc2\x9b" "1m"),
       "duoscope: --phosphor takes white, amber or green, not \"\\xC2\\x9B1m\"\n"},
      {"terminal kind", Quote("--terminal=six\nel"),
       "duoscope: --terminal takes sixel, kitty, iterm2 or symbols, not \"six\\x0Ael\"\n"},
      {"second PATH", "pics " + Quote("b\xff"), "duoscope: only one PATH, not \"b\\xFF\" as well (see duoscope --help)\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunIn(work, "'" DUOSCOPE_EXE "' " + c.arguments + " </dev/null");
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, c.wantErr) << c.name;
  }
}
#endif

std::string Headless(const std::string& arguments) {
  return "'" DUOSCOPE_HEADLESS_EXE "' " + arguments;
}

TEST(HostileInputTest, HeadlessRefusesScriptsThatNeverEnd) {
  TempFolder work;
  ASSERT_EQ(mkfifo(work.File("fifo").c_str(), 0600), 0);
  // Sparse: one byte past the limit costs no disk.
  ASSERT_EQ(std::system(("truncate -s 16777217 '" + work.File("huge.txt") + "'").c_str()), 0);
  work.Write("ok.txt", "ESC\n");
  struct Case {
    const char* name;
    std::string line;
    std::string wantErr;
  };
  const Case cases[] = {
      {"a device that never ends", Headless("/dev/zero"),
       "duoscope-headless: cannot read script /dev/zero: not a file or a pipe\n"},
      {"a pipe no program writes", Headless("fifo"),
       "duoscope-headless: cannot read script fifo: a pipe that no program writes\n"},
      {"a file past the limit", Headless("huge.txt"),
       "duoscope-headless: cannot read script huge.txt: larger than 16 MB\n"},
      {"standard input that never ends", Headless("- </dev/zero"),
       "duoscope-headless: cannot read script -: not a file or a pipe\n"},
      {"a pipe past the limit", "head -c 17000000 /dev/zero | " + Headless("-"),
       "duoscope-headless: cannot read script -: larger than 16 MB\n"},
      {"a folder", Headless("."), "duoscope-headless: cannot read script .: not a file or a pipe\n"},
      {"control bytes in the options", Headless(Quote("--dir=\x1b[5m") + " ok.txt"),
       "duoscope-headless: unknown option --dir=\\x1B[5m; usage: duoscope-headless [--dir DIR] [--out DIR] "
       "[--memory BYTES] [--trace] [--gif89a] [--all-formats] SCRIPT\n"},
      {"control bytes in --memory", Headless("--memory " + Quote("1\a") + " ok.txt"),
       "duoscope-headless: --memory wants a number of bytes, not \"1\\x07\"\n"},
      {"control bytes in --dir", Headless("--dir " + Quote("no\x9bwhere") + " ok.txt"),
       "duoscope-headless: no such folder: no\\x9Bwhere\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunIn(work, c.line);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, c.wantErr) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
  // A snapshot's name from the script reaches the transcript printable.
  work.Write("named.txt", "@state \x1b]2;x\a ESC\n");
  const ProgramRun named = RunIn(work, Headless("named.txt"));
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "snap \\x1B]2;x\\x07\nexit 0\n");

  // A pipe with a writer is read as always: the shell opens it without
  // waiting, writes, and leaves a writer that closes it a moment later.
  const ProgramRun piped = RunIn(
      work, "exec 3<>fifo; echo ESC >&3; { sleep 2; exec 3>&-; } >/dev/null 2>&1 & exec 3>&-; " + Headless("fifo"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "exit 0\n");
}

// Every snapshot lands whole under its name: a link standing there is
// replaced, not followed, and a rerun into the same folder replaces files.
TEST(HostileInputTest, SnapshotsReplaceLinksInsteadOfFollowingThem) {
  TempFolder work;
  work.MakeFolder("out");
  work.Write("precious.txt", "keep me\n");
  ASSERT_EQ(symlink(work.File("precious.txt").c_str(), work.File("out/s.txt").c_str()), 0);
  ASSERT_EQ(symlink(work.File("precious.txt").c_str(), work.File("out/final.txt").c_str()), 0);
  work.Write("script.txt", "@snap s @png s ESC\n");
  for (int run = 0; run < 2; ++run) {
    const ProgramRun r = RunIn(work, Headless("--out out script.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "snap s\nsnap s\nexit 0\n");
  }
  EXPECT_EQ(ReadFileBytes(work.File("precious.txt")), "keep me\n");
  for (const char* name : {"out/s.txt", "out/final.txt"}) {
    struct stat st {};
    ASSERT_EQ(lstat(work.File(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " must be a file of its own now";
  }
  for (const auto& entry : std::filesystem::directory_iterator(work.File("out")))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// An --out folder that takes no more bytes (a file-size limit stands in for
// a full disk): the run stops at the snapshot with the system's reason and
// status 2, the transcript does not claim it, and no file is left half.
TEST(HostileInputTest, FullOutFolderLeavesNothingAndSaysWhy) {
  TempFolder work;
  work.MakeFolder("out");
  work.Write("script.txt", "@snap d @pages p ESC\n");
  const ProgramRun run = RunIn(work, "sh -c \"trap '' XFSZ; ulimit -f 1; exec " + Headless("--out out script.txt") + "\"");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "") << "no snapshot may be claimed";
  EXPECT_NE(run.err.find("cannot write out/d.txt: File too large"), std::string::npos) << run.err;
  EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(work.File("out"))) << "nothing may be left behind";
}

}  // namespace
