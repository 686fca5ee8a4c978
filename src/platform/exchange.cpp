// The exchange between the system and its program: the PC's switches, a
// file to open as if chosen, and the stop's report of why a file was
// refused. A request is taken only by the picker while it waits for a key,
// so it can never cut into loading or viewing.
#include "platform/exchange.h"

#include <sys/stat.h>

#include "platform/screen.h"
#include "platform/dos_files.h"
#include "platform/host_paths.h"
#include "platform/keyboard.h"

PcSwitches Switches;
StopReportState StopReport;
OpenRequestState OpenRequests;

void ResetExchange() {
  Switches = PcSwitches{};
  StopReport = StopReportState{};
  OpenRequests = OpenRequestState{};
}

void RequestOpen(const std::string& dosPath) { OpenRequests.openPath = dosPath; }

bool RequestOpenHostFile(const std::string& hostPath) {
  if (!OpenRequests.welcome) return false;
  struct stat st {};
  if (!HostStat(hostPath, st) || S_ISDIR(st.st_mode)) return false;
  std::string dosPath;
  if (!DosPathOfHostFile(hostPath, dosPath)) return false;
  RequestOpen(dosPath);
  return true;
}

bool RequestOpenMemoryFile(const std::string& name) {
  if (!OpenRequests.welcome) return false;
  std::string dosPath;
  if (!DosPathOfMemoryFile(name, dosPath)) return false;
  RequestOpen(dosPath);
  return true;
}

bool TakeOpenRequest(std::string& dosPath) {
  if (OpenRequests.openPath.empty()) return false;
  dosPath = OpenRequests.openPath;
  OpenRequests.openPath.clear();
  return true;
}

bool OpenRequestPending() { return !OpenRequests.openPath.empty(); }

bool OpenRequestsWelcome() { return OpenRequests.welcome; }

bool WaitForKeyOrOpenRequest() {
  OpenRequests.welcome = true;
  while (Keyboard.queue.empty() && OpenRequests.openPath.empty()) CurrentScreen().WaitForKey();
  OpenRequests.welcome = false;
  return OpenRequests.openPath.empty();
}

void NoteDecodeFailure(std::string_view format, std::string_view reason) {
  // Note: the reason is cut to a text of at most 255 characters, as every
  // text of the system is; the host shows its unprintable bytes escaped.
  constexpr size_t MaxReason = 255;
  StopReport.failure.format = std::string(format);
  StopReport.failure.reason = std::string(reason.substr(0, MaxReason));
  StopReport.failureNoted = true;
}

void ClearDecodeFailure() {
  StopReport = StopReportState{};
}

bool LastDecodeFailure(DecodeFailureNote& note) {
  if (!StopReport.failureNoted) return false;
  note = StopReport.failure;
  return true;
}
