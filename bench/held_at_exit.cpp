// held-at-exit PROGRAM [ARG...]: runs the program and, the moment it ends
// (every thread gone but the exiting one, its memory still mapped), prints
// what /proc says of its memory: the private pages (Private_Clean +
// Private_Dirty of smaps_rollup), the proportional set (Pss) and the peak
// (VmHWM), in kB, as "private N pss N hwm N". The program's own output goes
// where it would; its exit status is this program's.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The kB of a "Name:   N kB" line of a /proc file; 0 where it is missing.
long Field(const std::string& path, const char* name) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  char line[256];
  long total = 0;
  const size_t length = std::strlen(name);
  while (std::fgets(line, sizeof line, file) != nullptr)
    if (std::strncmp(line, name, length) == 0 && line[length] == ':') total += std::atol(line + length + 1);
  std::fclose(file);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: held-at-exit PROGRAM [ARG...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped before exec
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  for (;;) {
    if (waitpid(child, &status, 0) < 0) return 2;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      const std::string proc = "/proc/" + std::to_string(child);
      const long priv = Field(proc + "/smaps_rollup", "Private_Clean") + Field(proc + "/smaps_rollup", "Private_Dirty");
      std::fprintf(stderr, "private %ld pss %ld hwm %ld\n", priv, Field(proc + "/smaps_rollup", "Pss"),
                   Field(proc + "/status", "VmHWM"));
    } else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP) {
      signal = WSTOPSIG(status);  // handed on as the program would have had it
    }
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
}
