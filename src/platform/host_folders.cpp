// What the DOS view knows of host folders. A valid 8.3 name keeps its
// upper-cased form unless a case variant of it sorts before it in its folder;
// a valid 8.3 DOS name stands for the first of its case variants there. Both
// are learned with an lstat per variant, a few calls where a listing of a
// large folder reads and names every entry; everything else, and every case
// a probe cannot settle, comes from the listing (AssignDosNames).
#include "platform/host_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/ascii_case.h"
#include "platform/dos_names.h"
#include "platform/host_paths.h"

namespace {

// Note: what was learned of a folder is kept and used again while the folder
// is unchanged (same inode, modification and change times). A folder that
// changed within the last two seconds before it was looked at is not kept:
// its times might not move again for a change made in the same clock tick.
constexpr int64_t SettledSeconds = 2;
constexpr size_t MaxKnownFolders = 64;
constexpr size_t MaxLearnedNames = 256;  // per folder, in each of its maps

// Probing pays while it makes no more calls than a listing would cost: up to
// 16 always, else one for each 256 bytes of the folder (a listing reads and
// names some ten entries in that).
// Note: a folder's size means different things on different file systems (its
// blocks, or the bytes of its names); it steers the choice, never the answer.
constexpr uint32_t ProbesAlwaysPaying = 16;
constexpr int64_t FolderBytesPerProbe = 256;

bool ProbingPays(uint32_t probes, int64_t folderBytes) {
  return probes <= ProbesAlwaysPaying ||
         static_cast<int64_t>(probes) <= folderBytes / FolderBytesPerProbe;
}

// The folder's identity, and whether its path ends in a link (the link's
// target is identified), which a caller building canonical paths needs, so
// the one lstat answers both.
bool Identify(const std::string& dir, KnownFolder& folder) {
  struct stat st {};
  if (!HostLstat(dir, st)) return false;
  folder.viaLink = S_ISLNK(st.st_mode);
  if (folder.viaLink && !HostStat(dir, st)) return false;
  if (!S_ISDIR(st.st_mode)) return false;
  folder.id = {st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
               st.st_ctim.tv_nsec};
  folder.sizeBytes = st.st_size;
  return true;
}

bool SameIdentity(const FolderIdentity& a, const FolderIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.modifiedSec == b.modifiedSec &&
         a.modifiedNsec == b.modifiedNsec && a.changedSec == b.changedSec &&
         a.changedNsec == b.changedNsec;
}

bool Settled(const FolderIdentity& id) {
  timespec clock {};
  return clock_gettime(CLOCK_REALTIME, &clock) == 0 &&
         id.modifiedSec + SettledSeconds < clock.tv_sec &&
         id.changedSec + SettledSeconds < clock.tv_sec;
}

// The kept knowledge of dir while the folder is unchanged (checked once a
// round); else fresh, which holds only its identity (identified is false when
// dir is no folder).
KnownFolder* Recall(KnownFolders& known, const std::string& dir, KnownFolder& fresh,
                    bool& identified, bool& viaLink) {
  fresh = KnownFolder{};
  const auto kept = known.folders.find(dir);
  if (kept != known.folders.end() && kept->second.checkedInRound == known.round) {
    identified = true;
    viaLink = kept->second.viaLink;
    return &kept->second;
  }
  identified = Identify(dir, fresh);
  viaLink = fresh.viaLink;
  if (kept == known.folders.end()) return &fresh;
  if (identified && SameIdentity(kept->second.id, fresh.id)) {
    kept->second.viaLink = fresh.viaLink;
    kept->second.checkedInRound = known.round;
    return &kept->second;
  }
  known.folders.erase(kept);
  return &fresh;
}

// Whether what is learned now will be kept: the folder's knowledge is kept
// already, or it has stood still.
bool WillKeep(const KnownFolder* folder, const KnownFolder& fresh, bool identified) {
  return folder != &fresh || (identified && Settled(fresh.id));
}

// Fresh knowledge of a folder that has stood still is kept for the next
// question; the knowledge to go on with.
KnownFolder* Keep(KnownFolders& known, const std::string& dir, KnownFolder* folder,
                  KnownFolder& fresh, bool identified) {
  if (folder != &fresh || !identified || !Settled(fresh.id)) return folder;
  if (known.folders.size() >= MaxKnownFolders) known.folders.clear();
  KnownFolder& kept = known.folders[dir];
  kept = std::move(fresh);
  kept.checkedInRound = known.round;
  return &kept;
}

void Learn(std::map<std::string, std::string>& names, const std::string& key,
           const std::string& value) {
  if (names.size() >= MaxLearnedNames) names.clear();
  names[key] = value;
}

// The folder's entries other than "." and "..", in sorted byte order, with
// their DOS names; false when it cannot be read.
bool ReadWhole(const std::string& dir, KnownFolder& folder) {
  std::vector<std::string> names;
  if (!HostFolderNames(dir, names)) return false;
  std::sort(names.begin(), names.end());  // char_traits<char> compares as bytes
  folder.dosNames = AssignDosNames(names);
  folder.hostNames = std::move(names);
  folder.listed = true;
  folder.dosNameOf.clear();
  folder.hostNameOf.clear();
  return true;
}

// Note: when the parent cannot be listed, or the entry is not in it any more,
// the name is given as if it stood alone (upper-cased 8.3 name or a ~1 alias).
std::string NameInListing(const KnownFolder& folder, const std::string& hostName) {
  const auto at = std::lower_bound(folder.hostNames.begin(), folder.hostNames.end(), hostName);
  if (at != folder.hostNames.end() && *at == hostName)
    return folder.dosNames[static_cast<size_t>(at - folder.hostNames.begin())];
  return AssignDosNames({hostName})[0];
}

bool FindInListing(const KnownFolder& folder, const std::string& component,
                   std::string& hostName) {
  size_t at = 0;
  if (!FindNamedEntry(folder.hostNames, folder.dosNames, component, at)) return false;
  hostName = folder.hostNames[at];
  return true;
}

// Note: a folder that cannot be listed (searchable but not readable) is
// probed for the name as given, in lower case and in upper case.
bool ProbeUnlisted(const std::string& dir, const std::string& component, std::string& hostName) {
  for (const std::string& name : {component, LowerAscii(component), UpperAscii(component)}) {
    struct stat st {};
    if (HostLstat(JoinHostPath(dir, name), st)) {
      hostName = name;
      return true;
    }
  }
  return false;
}

// Whether a listing of the folder can be read; asked once per folder.
bool Readable(const std::string& dir, KnownFolder& folder) {
  if (folder.readable < 0) folder.readable = HostAccess(dir, R_OK, AT_EACCESS) ? 1 : 0;
  return folder.readable == 1;
}

// 0 when the entry stands in the folder, else the reason it was not found.
int ProbeEntry(const HostPlace& folder, const std::string& name, struct stat& st) {
  return fstatat(folder.dirFd, EntryPath(folder, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
             ? 0
             : errno;
}

// True when no case variant of a valid 8.3 name that sorts before it stands
// in the folder, so that the name keeps its upper-cased form. False when one
// does (it takes that form, or a folder that ignores case found the name
// itself), when a probe fails for another reason, or when probing would cost
// more than listing.
bool NoTwinBefore(const std::string& dir, int64_t folderBytes, const std::string& name) {
  const uint32_t before = CaseRank(name);
  if (before == 0) return true;
  if (!ProbingPays(before, folderBytes)) return false;
  HostPlace folder;
  if (!ReachHostFolder(dir, folder)) return false;
  for (uint32_t rank = 0; rank < before; ++rank) {
    struct stat st {};
    if (ProbeEntry(folder, CaseVariant(name, rank), st) != ENOENT) return false;
  }
  return true;
}

enum class Probed { Found, Absent, Unknown };

// The first case variant of a valid 8.3 component that stands in the folder:
// the entry its DOS name belongs to. Absent when none does and the component
// is no alias; Unknown where only a listing can tell.
Probed FirstVariantPresent(const std::string& dir, KnownFolder& knownDir,
                           const std::string& component, std::string& owner) {
  const std::string upper = UpperAscii(component);
  const uint32_t count = CaseVariantCount(upper);
  if (!ProbingPays(count, knownDir.sizeBytes)) return Probed::Unknown;
  HostPlace folder;
  if (!ReachHostFolder(dir, folder)) return Probed::Unknown;
  for (uint32_t rank = 0; rank < count; ++rank) {
    const std::string variant = CaseVariant(upper, rank);
    struct stat st {};
    const int probe = ProbeEntry(folder, variant, st);
    if (probe == ENOENT) continue;
    if (probe != 0) return Probed::Unknown;
    // A folder that ignores case finds its one entry under every spelling,
    // the first tried too, whatever the entry is called.
    struct stat other {};
    if (rank == 0 && count > 1 && ProbeEntry(folder, CaseVariant(upper, count - 1), other) == 0 &&
        other.st_dev == st.st_dev && other.st_ino == st.st_ino)
      return Probed::Unknown;
    // A folder that cannot be read is looked up by the spelling given first.
    if (variant != component && !Readable(dir, knownDir)) return Probed::Unknown;
    owner = variant;
    return Probed::Found;
  }
  return upper.find('~') == std::string::npos ? Probed::Absent : Probed::Unknown;
}

// After NoTwinBefore: the name, where it stands in a folder that tells case
// apart (its first variant was probed and absent, or it has no letters), is
// also the entry its DOS name belongs to, for any spelling while the folder
// can be read. Learned only where it is kept: it costs a probe.
void LearnOwner(const std::string& dir, KnownFolder& folder, const std::string& hostName,
                const std::string& dosName) {
  if (CaseRank(hostName) == 0 && CaseLetters(hostName) > 0) return;
  struct stat st {};
  if (Readable(dir, folder) && HostLstat(JoinHostPath(dir, hostName), st))
    Learn(folder.hostNameOf, dosName, hostName);
}

}  // namespace

void RecheckKnownFolders(KnownFolders& known) { ++known.round; }

std::string DosNameIn(KnownFolders& known, const std::string& hostParent,
                      const std::string& hostName) {
  KnownFolder fresh;
  bool identified = false, viaLink = false;
  KnownFolder* folder = Recall(known, hostParent, fresh, identified, viaLink);
  if (folder->listed) return NameInListing(*folder, hostName);
  const auto learned = folder->dosNameOf.find(hostName);
  if (learned != folder->dosNameOf.end()) return learned->second;
  if (identified && IsValid83(hostName) && NoTwinBefore(hostParent, folder->sizeBytes, hostName)) {
    const std::string dosName = UpperAscii(hostName);
    if (WillKeep(folder, fresh, identified)) {
      folder = Keep(known, hostParent, folder, fresh, identified);
      Learn(folder->dosNameOf, hostName, dosName);
      LearnOwner(hostParent, *folder, hostName, dosName);
    }
    return dosName;
  }
  if (!ReadWhole(hostParent, *folder)) return AssignDosNames({hostName})[0];
  return NameInListing(*Keep(known, hostParent, folder, fresh, identified), hostName);
}

bool FindHostName(KnownFolders& known, const std::string& hostDir, const std::string& component,
                  std::string& hostName, bool* dirIsLink) {
  KnownFolder fresh;
  bool identified = false, viaLink = false;
  KnownFolder* folder = Recall(known, hostDir, fresh, identified, viaLink);
  if (dirIsLink != nullptr) *dirIsLink = viaLink;
  if (!identified) return false;
  if (!folder->listed && IsValid83(component)) {
    const std::string upper = UpperAscii(component);
    const auto learned = folder->hostNameOf.find(upper);
    if (learned != folder->hostNameOf.end()) {
      if (learned->second.empty()) return false;
      hostName = learned->second;
      return true;
    }
    std::string owner;
    const Probed probed = FirstVariantPresent(hostDir, *folder, component, owner);
    if (probed != Probed::Unknown) {
      // An owner found under its own spelling holds for every spelling only
      // while the folder can be read.
      if (WillKeep(folder, fresh, identified) &&
          (probed == Probed::Absent || Readable(hostDir, *folder))) {
        folder = Keep(known, hostDir, folder, fresh, identified);
        Learn(folder->hostNameOf, upper, owner);
      }
      if (probed == Probed::Absent) return false;
      hostName = owner;
      return true;
    }
  }
  if (!folder->listed && !ReadWhole(hostDir, *folder)) return ProbeUnlisted(hostDir, component, hostName);
  return FindInListing(*Keep(known, hostDir, folder, fresh, identified), component, hostName);
}

const KnownFolder* ListHostFolder(KnownFolders& known, const std::string& hostDir,
                                  KnownFolder& fresh) {
  bool identified = false, viaLink = false;
  KnownFolder* folder = Recall(known, hostDir, fresh, identified, viaLink);
  if (folder->listed) return folder;
  if (!ReadWhole(hostDir, *folder)) return nullptr;
  return Keep(known, hostDir, folder, fresh, identified);
}
