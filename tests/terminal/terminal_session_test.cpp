// The terminal session in this process, on a pseudo-terminal: what the
// libraries log through GLib stays off the terminal while it shows the
// viewer, and reaches standard error again once it is given back.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "screens/terminal/terminal_session.h"

namespace {

// Everything the pseudo-terminal has to be read now.
std::string ReadAll(int master) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(TerminalSessionTest, LibraryMessagesStayOffTheTakenTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  const int savedErr = dup(STDERR_FILENO);
  dup2(slave, STDERR_FILENO);  // standard error is the terminal, as in a shell
  std::string whileTaken, afterwards;
  {
    TerminalSession session;
    std::string reason;
    ASSERT_TRUE(session.Open(slave, slave, reason)) << reason;
    g_warning("while taken %d", 1);
    g_critical("while taken %d", 2);
    whileTaken = ReadAll(master);
    session.Close();
    ReadAll(master);
    g_warning("given back %d", 3);
    afterwards = ReadAll(master);
  }
  dup2(savedErr, STDERR_FILENO);
  close(savedErr);
  close(master);
  close(slave);
  EXPECT_EQ(whileTaken.find("while taken"), std::string::npos) << "have on the terminal:\n" << whileTaken;
  EXPECT_NE(afterwards.find("given back 3"), std::string::npos) << "have on standard error:\n" << afterwards;
}

}  // namespace
