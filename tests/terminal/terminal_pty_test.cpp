// duoscope run for real in a pseudo-terminal, with no display: the picker
// as text, a picture as terminal graphics, and the terminal's modes exactly
// as they were after the goodbye, a fatal stop and every signal that ends it;
// a hostile terminal's sizes, late answers and floods of input survived.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "libraries/picture_libraries.h"
#include "pty_run.h"
#include "test_support.h"

namespace {

class TerminalPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pics.Write("spheres.gif", ReadFileBytes(std::string(DUOSCOPE_SOURCE_DIR) + "/samples/spheres.gif"));
  }
  TempFolder pics;
};

TEST_F(TerminalPtyTest, PickerPictureAndGoodbye) {
  PtyRun run(pics.path, {});
  ASSERT_TRUE(run.WaitFor("F10:Drive")) << "no picker on the terminal:\n" << run.Output();
  EXPECT_TRUE(run.WaitFor("spheres.gif"));
  EXPECT_TRUE(run.WaitFor("\xe2\x94\x8c")) << "the picker's frame in Unicode box drawing (code page 437's 218)";

  // Too small for the text screen: one line asking for more, and the
  // screen back once there is room again.
  run.Mark();
  run.Resize(70, 20);
  EXPECT_TRUE(run.WaitFor("Please make the terminal at least 80 x 25 (now 70 x 20)."));
  run.Mark();
  run.Resize(120, 40);
  EXPECT_TRUE(run.WaitFor("F10:Drive")) << "the picker did not come back";

  run.Mark();
  run.Type("\x1b[B");  // Down, onto spheres.gif (".." comes first)
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.Type("\r");
  // The picture as Unicode block elements (the pseudo-terminal answers no
  // query, so no sixel or kitty graphics are sent), U+2580 to U+259F.
  ASSERT_TRUE(run.WaitFor("\xe2\x96")) << "no graphics after ENTER:\n" << run.Since();
  run.WaitQuiet();  // loaded and drawn: ESC now leaves the picture
  LeavePictureAndProgram(run);
}

TEST_F(TerminalPtyTest, FatalStopGivesTheTerminalBackAndSaysWhy) {
  pics.Write("bad.gif", "no picture at all");
  PtyRun run(pics.path, {"bad.gif"});
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << run.Output();
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ExpectTerminalGivenBack(run);
  const size_t left = run.Output().rfind("\x1b[?1049l");
  const std::string after = run.Output().substr(left == std::string::npos ? 0 : left);
  const size_t said = after.find("BAD.GIF: not a GIF87a file.");
  EXPECT_NE(said, std::string::npos) << "the message on the screen the user returns to:\n" << run.Output();
  EXPECT_EQ(after.find("not a GIF87a file.", said + std::strlen("BAD.GIF: not a GIF87a file.")), std::string::npos) << "the message said twice:\n" << after;
}

// libchafa that cannot be loaded (zlib under its soname, or under GLib's,
// found first on the library path) leaves the terminal as it was: the
// terminal's reason, then the next screen's (the window, with no display
// here), one line, and status 1.
TEST_F(TerminalPtyTest, ALibraryThatCannotBeLoadedLeavesTheTerminalToTheNextScreen) {
  if (!PictureLibrariesLoadedOnFirstUse)
    GTEST_SKIP() << "libchafa is linked in: without it the program does not start";
  const std::string zlib = ReadFileBytes("/lib/x86_64-linux-gnu/libz.so.1");
  if (zlib.empty()) GTEST_SKIP() << "no /lib/x86_64-linux-gnu/libz.so.1 to stand in";
  struct Case {
    const char* standsIn;  // the soname zlib is put under
    const char* reason;    // how the terminal's reason begins
  };
  const Case cases[] = {
      {"libchafa.so.0", "libchafa.so.0 has no chafa_canvas_config_new"},
      {"libglib-2.0.so.0", "cannot load libchafa.so.0: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standsIn);
    TempFolder lib;
    lib.Write(c.standsIn, zlib);
    PtySetup setup;
    setup.libraryPath = lib.path.c_str();
    PtyRun run(pics.path, {}, setup);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << run.Output();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string& out = run.Output();
    const std::string said = "duoscope: cannot use the terminal: " + std::string(c.reason);
    EXPECT_EQ(out.rfind(said, 0), 0u) << "have " << out << "\nwant it to begin " << said;
#ifdef DUOSCOPE_HAS_WINDOW
    const std::string next = "; cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\r\n";
#else
    const std::string next = "\r\n";
#endif
    EXPECT_TRUE(out.size() >= next.size() && out.compare(out.size() - next.size(), next.size(), next) == 0)
        << "have " << out << "want it to end " << next;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    EXPECT_EQ(out.find("\x1b["), std::string::npos) << "the terminal was never taken: " << out;
    std::string difference;
    EXPECT_TRUE(run.ModesAsBefore(difference)) << "the terminal's modes differ:" << difference;
  }
}

// A picture of another format, refused without --all-formats, is named to
// the user with the option that opens it, after the system's own message;
// a file that is no picture at all gets the message alone.
TEST_F(TerminalPtyTest, AnotherFormatRefusedNamesTheOption) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* kind;  // nullptr: no second line
  };
  std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(40, '\0');
  const Case cases[] = {
      {"photo.jpg", "\xFF\xD8\xFF\xE0" + std::string(60, '\0'), "JPEG"},
      {"photo.png", "\x89PNG\r\n\x1A\n" + std::string(60, '\0'), "PNG"},
      {"photo.wbp", std::string("RIFF\x40\0\0\0WEBPVP8 ", 16) + std::string(60, '\0'), "WebP"},
      {"photo.bmp", bmp, "BMP"},
      {"notes.txt", "just words", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    pics.Write(c.file, c.bytes);
    PtyRun run(pics.path, {c.file});
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string after = run.Output().substr(run.Output().rfind("\x1b[?1049l"));
    EXPECT_NE(after.find(": not a GIF87a file."), std::string::npos) << after;
    const size_t hint = after.find("duoscope: the file is ");
    if (c.kind == nullptr) {
      EXPECT_EQ(hint, std::string::npos) << after;
    } else {
      EXPECT_NE(after.find(std::string("duoscope: the file is ") + c.kind + ": duoscope --all-formats opens it"),
                std::string::npos)
          << after;
    }
  }
}

// Every way out by a signal gives the terminal back before the signal takes
// its course: sent by another program, typed as Ctrl+C, a hang-up, a limit
// reached, a timer, a crash.
// Ctrl+F5 saves what is shown into the folder started in, as in the window,
// says so in the title, and never reaches the picker.
TEST_F(TerminalPtyTest, CtrlF5SavesAScreenshot) {
  PtyRun run(pics.path, {"--terminal=symbols"});
  ASSERT_TRUE(run.WaitFor("F10:Drive"));
  run.WaitQuiet();
  run.Mark();
  run.Type("\x1b[15;5~");
  EXPECT_TRUE(run.WaitFor("\x1b]2;saved duoscope-001.png\a")) << run.Since();
  EXPECT_TRUE(FileExists(pics.File("duoscope-001.png")));
  const std::string png = ReadFileBytes(pics.File("duoscope-001.png"));
  EXPECT_EQ(png.substr(1, 3), "PNG");
  run.Type("\x1b");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A screenshot that cannot be saved (the start folder removed meanwhile)
// says so in the title, and on stderr only once the terminal is given back,
// never on the live screen where it would be gone with it.
TEST_F(TerminalPtyTest, AFailedScreenshotIsSaidAfterTheScreen) {
  TempFolder start;
  start.Write("spheres.gif", ReadFileBytes(std::string(DUOSCOPE_SOURCE_DIR) + "/samples/spheres.gif"));
  PtyRun run(start.path, {"--terminal=symbols"});
  ASSERT_TRUE(run.WaitFor("F10:Drive"));
  run.WaitQuiet();
  std::filesystem::remove_all(start.path);
  run.Mark();
  run.Type("\x1b[15;5~");
  EXPECT_TRUE(run.WaitFor("\x1b]2;cannot save the screen\a")) << run.Since();
  run.WaitQuiet();
  run.Type("\x1b");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string& out = run.Output();
  const size_t back = out.rfind("\x1b[?1049l");
  ASSERT_NE(back, std::string::npos);
  EXPECT_EQ(out.find("cannot save the screen:"), out.find("cannot save the screen:", back))
      << "said on the live screen:\n" << out.substr(0, back);
  EXPECT_NE(out.find("duoscope: cannot save the screen: ", back), std::string::npos) << out.substr(back);
}

// A bad line of the preferences file is said before the terminal is
// taken, and again once it is given back, where the user sees it.
TEST_F(TerminalPtyTest, APreferenceMessageIsSaidAgainAfterTheScreen) {
  TempFolder config;
  config.Write("duoscope/duoscope.conf", "phosphor blue\n");
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before == nullptr ? "" : before;
  setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
  PtyRun run(pics.path, {});
  if (before == nullptr) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  }
  ASSERT_TRUE(run.WaitFor("F10:Drive"));
  run.Type("\x1b");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string said = "duoscope.conf line 1: --phosphor takes white, amber or green, not \"blue\"";
  const std::string& out = run.Output();
  const size_t taken = out.find("\x1b[?1049h"), back = out.rfind("\x1b[?1049l");
  ASSERT_TRUE(taken != std::string::npos && back != std::string::npos);
  EXPECT_NE(out.substr(0, taken).find(said), std::string::npos) << "not said before:\n" << out.substr(0, taken);
  EXPECT_NE(out.find(said, back), std::string::npos) << "not said again after:\n" << out.substr(back);
}

// Back from Ctrl+Z (the shell has had the terminal and set its own title):
// the screen and the title come again at once, not at the next folder.
TEST_F(TerminalPtyTest, ContinuedAfterAStopSetsTheTitleAgain) {
  PtyRun run(pics.path, {});
  ASSERT_TRUE(run.WaitFor("F10:Drive"));
  run.WaitQuiet();
  run.Mark();
  run.Type("\x1a");
  run.WaitQuiet();
  run.Signal(SIGCONT);
  EXPECT_TRUE(run.WaitFor("\x1b]2;Duoscope - C:")) << "no title after the return: " << run.Since();
  EXPECT_TRUE(run.WaitFor("F10:Drive")) << "the picker is drawn again";
  run.Type("\x1b");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ExpectTerminalGivenBack(run);
}

TEST_F(TerminalPtyTest, SignalsGiveTheTerminalBack) {
  struct Case {
    const char* name;
    int signal;
    bool typed;  // Ctrl+C typed on the terminal rather than sent
  };
  std::vector<Case> cases = {{"SIGTERM", SIGTERM, false}, {"Ctrl+C", SIGINT, true},       {"SIGHUP", SIGHUP, false},
                             {"SIGUSR1", SIGUSR1, false}, {"SIGUSR2", SIGUSR2, false},   {"SIGALRM", SIGALRM, false},
                             {"SIGVTALRM", SIGVTALRM, false}, {"SIGPROF", SIGPROF, false},
                             {"SIGXCPU (ulimit -t)", SIGXCPU, false}, {"SIGXFSZ", SIGXFSZ, false},
                             {"SIGPIPE", SIGPIPE, false}};
#if !defined(__SANITIZE_ADDRESS__)
  // Note: under AddressSanitizer a crash is the sanitizer's to report.
  cases.push_back({"a crash (SIGSEGV)", SIGSEGV, false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run(pics.path, {});
    ASSERT_TRUE(run.WaitFor("F10:Drive"));
    if (c.typed) {
      run.Type("\x03");
    } else {
      run.Signal(c.signal);
    }
    const int status = run.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    ExpectTerminalGivenBack(run);
  }
}

// Opens spheres.gif (the last entry), waits until it is drawn, and goes
// back to the picker and out with ESC ESC: the viewer works on.
void ViewTheLastAndLeave(PtyRun& run) {
  run.Mark();
  run.Type("\x1b[F");  // End
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("Duoscope - SPHERES.GIF")) << "spheres.gif was not opened:\n" << run.Since();
  run.WaitQuiet();
  LeavePictureAndProgram(run);
}

// Sizes no screen has, answered or set: taken as no answer, and the viewer
// runs on with what it knows. Sixel is answered where the picture's size
// follows the cell size; symbols where a cell's shape decides how many rows
// the picture has (none, for the thin cells, which libchafa refused aloud).
TEST_F(TerminalPtyTest, SizesNoScreenHasAreNoAnswer) {
  struct Case {
    const char* name;
    PtySetup setup;
    std::string answer;  // to the start-up query
  };
  const Case cases[] = {
      {"a huge cell", {}, "\x1b[6;99999;99999t\x1b[?62;4c"},
      {"a cell past every integer", {}, "\x1b[6;2147483647;2147483647t\x1b[?62;4c"},
      {"a cell one pixel wide and 256 high", {}, "\x1b[6;256;1t\x1b[?62c"},
      {"a cell two pixels wide and 256 high", {80, 25, 640, 400}, "\x1b[6;256;2t\x1b[?62c"},
      {"a terminal of 10000 x 10000 cells", {10000, 10000, 14464, 29952}, "\x1b[?62c"},
      {"a terminal of 65535 x 65535 cells", {65535, 65535, 65535, 65535}, "\x1b[?62;4c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run(pics.path, {}, c.setup);
    ASSERT_TRUE(run.WaitFor("\x1b[c")) << "no query";
    run.Type(c.answer);
    ASSERT_TRUE(run.WaitFor("F10:Drive")) << "no picker:\n" << run.Output();
    run.WaitQuiet();
    ViewTheLastAndLeave(run);
    EXPECT_EQ(run.Output().find("CRITICAL"), std::string::npos) << "a library's message on the screen";
  }
}

// kitty's answer to the start-up query, 0.4 s late as over a slow link, and
// the other answers after it: never keys. Typed, its 'i' would have moved the
// picker onto i.gif, which Enter would then open.
TEST_F(TerminalPtyTest, ALateAnswerIsNoKeys) {
  pics.Write("i.gif", "no picture at all");
  PtyRun run(pics.path, {});
  ASSERT_TRUE(run.WaitFor("\x1b_Gi=31")) << "no kitty query";
  const auto asked = Clock::now();
  ASSERT_TRUE(run.WaitFor("F10:Drive"));
  run.Type("\x1b[F");  // End: onto spheres.gif
  run.WaitQuiet();
  std::this_thread::sleep_until(asked + std::chrono::milliseconds(400));
  run.Type("\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.35)\x1b\\\x1b[6;16;8t\x1b[?2;0;960;640S\x1b[?62;4c");
  run.WaitQuiet();
  run.Mark();
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("Duoscope - SPHERES.GIF")) << "Enter opened another file:\n" << run.Since();
  run.WaitQuiet();
  LeavePictureAndProgram(run);
}

// Ctrl+Z where no shell can stop and resume the program: it leads its own
// session (as under `ssh -t host duoscope`), or a shell without job control
// started it. The kernel would discard the stop, so the terminal stays raw
// (or is taken back at once) and the keys work on.
TEST_F(TerminalPtyTest, CtrlZWithoutJobControlGoesOn) {
  struct Case {
    const char* name;
    bool underShell;
  };
  const Case cases[] = {{"leading its own session", false}, {"under a shell without job control", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySetup setup;
    setup.underShell = c.underShell;
    PtyRun run(pics.path, {"--terminal=symbols"}, setup);
    ASSERT_TRUE(run.WaitFor("F10:Drive"));
    run.WaitQuiet();
    run.Type("\x1a");
    run.WaitQuiet();
    EXPECT_TRUE(run.Raw()) << "the terminal was left in the shell's modes";
    ViewTheLastAndLeave(run);
  }
}

// Input that keeps coming while the terminal is asked: a megabyte pasted,
// then a NUL every 5 ms for 3 seconds. The query has a deadline of its own
// and the bytes are decoded as they come, so the picker is on the screen
// long before the stream ends.
TEST_F(TerminalPtyTest, StartsWhileInputKeepsComing) {
  PtyRun run(pics.path, {});
  ASSERT_TRUE(run.WaitFor("\x1b[?1049h")) << "the terminal was never taken";
  ASSERT_TRUE(run.TypeAll(std::string(1 << 20, 'z'))) << "the paste was not taken";
  bool pickerDuringTheStream = false;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end) {
    run.Type(std::string(1, '\0'));
    run.WaitFor("F10:Drive", 5);
    if (run.Output().find("F10:Drive") != std::string::npos) pickerDuringTheStream = true;
  }
  EXPECT_TRUE(pickerDuringTheStream) << "the first screen waited for the input to end";
  run.WaitQuiet();
  run.Type("\x1b");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ExpectTerminalGivenBack(run);
}

}  // namespace
