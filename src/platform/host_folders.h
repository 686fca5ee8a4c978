// What the DOS view knows of host folders: the DOS names of their entries and
// the host names that DOS names stand for. A question about one name is
// answered by probing for the few case variants that decide it, where that
// costs less than reading the folder; otherwise, and whenever a probe finds
// something that could change the answer, the folder is read whole and named
// as a listing, so both ways give the same names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What identified a folder when it was looked at.
struct FolderIdentity {
  uint64_t device = 0, inode = 0;
  int64_t modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
};

struct KnownFolder {
  FolderIdentity id;
  bool viaLink = false;   // its path ends in a link (the link's target is identified)
  uint64_t checkedInRound = 0;  // KnownFolders::round in which id was last checked
  int64_t sizeBytes = 0;  // the folder's own size, how much a listing reads
  int8_t readable = -1;   // its listing can be read: 1 yes, 0 no, -1 not asked yet
  bool listed = false;    // hostNames and dosNames hold the whole folder
  std::vector<std::string> hostNames, dosNames;  // in sorted byte order
  std::map<std::string, std::string> dosNameOf;   // host name -> DOS name, probed
  std::map<std::string, std::string> hostNameOf;  // upper-case DOS name -> host name ("" none)
};

// Folders that stood still when looked at, by host path, so that what was
// learned is used again while each is unchanged. A folder's identity is
// checked once in each round: a round is one stretch of the program's work
// between two looks at the keyboard, where a second check would find no more
// than the first (a change made during it is no different from one made just
// after it, which the next round's check finds).
struct KnownFolders {
  std::map<std::string, KnownFolder> folders;
  uint64_t round = 1;  // 64 bits: polled at every row of a load, it never wraps
};

// Begins a new round: every kept folder is checked again at its next use.
void RecheckKnownFolders(KnownFolders& known);

// The DOS name of a host entry in its parent folder.
std::string DosNameIn(KnownFolders& known, const std::string& hostParent,
                      const std::string& hostName);
// The host name that a DOS path component (DOS name, alias or host name in
// any case) stands for in a folder; false when it stands for none there or
// hostDir is no folder. dirIsLink, when given, tells whether hostDir's last
// component is a link.
bool FindHostName(KnownFolders& known, const std::string& hostDir, const std::string& component,
                  std::string& hostName, bool* dirIsLink = nullptr);
// The whole folder read and named (fresh holds it when it is not kept);
// null when it cannot be read.
const KnownFolder* ListHostFolder(KnownFolders& known, const std::string& hostDir, KnownFolder& fresh);
