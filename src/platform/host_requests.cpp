// What the host asks of the system: its command-line settings and a file to
// open as if chosen; and what the system tells it back: why a file of
// another format could not be decoded. A request is taken only by the picker while it waits for
// a key, so it can never cut into loading or viewing.
#include "platform/host_requests.h"

#include <sys/stat.h>

#include "platform/backend.h"
#include "platform/dos_files.h"
#include "platform/host_paths.h"
#include "platform/keyboard.h"

HostSettings Host;
HostReportState HostReport;
HostRequestState HostRequests;

void ResetHostRequests() {
  Host = HostSettings{};
  HostReport = HostReportState{};
  HostRequests = HostRequestState{};
}

void RequestOpen(const std::string& dosPath) { HostRequests.openPath = dosPath; }

bool RequestOpenHostFile(const std::string& hostPath) {
  if (!HostRequests.welcome) return false;
  struct stat st {};
  if (!HostStat(hostPath, st) || S_ISDIR(st.st_mode)) return false;
  std::string dosPath;
  if (!DosPathOfHostFile(hostPath, dosPath)) return false;
  RequestOpen(dosPath);
  return true;
}

bool TakeOpenRequest(std::string& dosPath) {
  if (HostRequests.openPath.empty()) return false;
  dosPath = HostRequests.openPath;
  HostRequests.openPath.clear();
  return true;
}

bool OpenRequestPending() { return !HostRequests.openPath.empty(); }

bool OpenRequestsWelcome() { return HostRequests.welcome; }

bool WaitForKeyOrOpenRequest() {
  HostRequests.welcome = true;
  while (Keyboard.queue.empty() && HostRequests.openPath.empty()) CurrentBackend().WaitForKey();
  HostRequests.welcome = false;
  return HostRequests.openPath.empty();
}

void NoteDecodeFailure(std::string_view format, std::string_view reason) {
  // Note: the reason is cut to a text of at most 255 characters, as every
  // text of the system is; the host shows its unprintable bytes escaped.
  constexpr size_t MaxReason = 255;
  HostReport.failure.format = std::string(format);
  HostReport.failure.reason = std::string(reason.substr(0, MaxReason));
  HostReport.failureNoted = true;
}

void ClearDecodeFailure() {
  HostReport = HostReportState{};
}

bool LastDecodeFailure(DecodeFailureNote& note) {
  if (!HostReport.failureNoted) return false;
  note = HostReport.failure;
  return true;
}
