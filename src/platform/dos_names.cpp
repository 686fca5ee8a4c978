// The naming rules of the DOS view: valid 8.3 names keep their upper-cased
// form, the first of a case clash in sorted order winning; every other name
// takes the lowest free ~number alias of its stem and extension. Also the
// case variants of a name, numbered in sorted byte order, and which entry of
// a folder named whole a DOS path component stands for.
#include "platform/dos_names.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "platform/ascii_case.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters DOS allows in a name besides letters and digits.
bool IsDosNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return false;
  if (IsAsciiLetter(c) || (c >= '0' && c <= '9')) return true;
  static const std::string extra = "!#$%&'()-@^_`{}~";
  return extra.find(c) != std::string::npos;
}

std::string ValidCharsUpper(const std::string& s, size_t limit) {
  std::string out;
  for (char c : s) {
    if (out.size() >= limit) break;
    if (IsDosNameChar(c)) out += UpperAscii(c);
  }
  return out;
}

// The numbers the aliases of one stem and extension have taken (stem ABCDEF
// and extension .GIF for ABCDEF~1.GIF, ABCDEF~2.GIF, ...), as runs of
// consecutive numbers, first to last; runs never touch, so the number after
// a run is free.
using NumberRuns = std::map<uint64_t, uint64_t>;

// The smallest number from lo on that no run holds.
uint64_t FirstFreeNumber(const NumberRuns& runs, uint64_t lo) {
  const auto after = runs.upper_bound(lo);
  if (after == runs.begin()) return lo;
  const auto run = std::prev(after);
  return run->second >= lo ? run->second + 1 : lo;
}

// Takes a free number, joining the runs it touches.
void TakeNumber(NumberRuns& runs, uint64_t n) {
  const auto after = runs.upper_bound(n);
  auto run = after;
  if (after != runs.begin() && std::prev(after)->second + 1 == n) {
    run = std::prev(after);
    run->second = n;
  } else {
    run = runs.emplace_hint(after, n, n);
  }
  if (after != runs.end() && after->first == n + 1) {
    run->second = after->second;
    runs.erase(after);
  }
}

// The runs of a stem and extension; "/" is in neither, so keys never meet.
NumberRuns& RunsOf(std::map<std::string, NumberRuns>& numbers, const std::string& stem,
                   const std::string& ext) {
  return numbers[stem + "/" + ext];
}

// A valid 8.3 name of the form STEM~N.EXT (N without leading zeros) takes
// number N from the aliases of STEM and .EXT, since that alias would be the
// same name.
void TakeAliasLikeName(std::map<std::string, NumberRuns>& numbers, const std::string& upper) {
  const size_t dot = upper.find('.');
  const std::string stem = upper.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot);
  const size_t tilde = stem.rfind('~');
  if (tilde == std::string::npos || tilde + 1 >= stem.size() || stem[tilde + 1] == '0') return;
  uint64_t n = 0;
  for (size_t i = tilde + 1; i < stem.size(); ++i) {
    if (stem[i] < '0' || stem[i] > '9') return;
    n = n * 10 + static_cast<uint64_t>(stem[i] - '0');
  }
  NumberRuns& runs = RunsOf(numbers, stem.substr(0, tilde), ext);
  if (FirstFreeNumber(runs, n) == n) TakeNumber(runs, n);
}

}  // namespace

bool IsValid83(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!IsDosNameChar(c)) return false;
  for (char c : ext)
    if (!IsDosNameChar(c)) return false;
  return true;
}

// Base (all valid characters, upper case) and extension (".XYZ" or empty) of
// an alias for a host name.
// Note: leading points are dropped before the name is split, so ".git" gives
// GIT~1 rather than an empty base with the extension GIT; a base left empty
// (a name of only invalid characters) becomes "_".
void AliasParts(const std::string& hostName, std::string& base, std::string& ext) {
  const size_t start = hostName.find_first_not_of('.');
  const std::string name = start == std::string::npos ? std::string() : hostName.substr(start);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    base = ValidCharsUpper(name, std::string::npos);
    ext.clear();
  } else {
    base = ValidCharsUpper(name.substr(0, dot), std::string::npos);
    const std::string extChars = ValidCharsUpper(name.substr(dot + 1), 3);
    ext = extChars.empty() ? std::string() : "." + extChars;
  }
  if (base.empty()) base = "_";
}

// DOS names for one folder's host names (given in sorted byte order): valid
// 8.3 names first claim their upper-cased form, the first in sorted order
// winning a clash; every other name then takes the lowest free ~number.
// The alias with number N is the base cut to 7 - (digits of N) characters,
// at most 6 and at least none, then ~N and the extension. All the numbers of
// one digit count cut the base the same, so the lowest free one is the first
// number after the runs already taken for that stem: each name costs a
// look-up per digit count instead of a try per number.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& sortedNames) {
  std::vector<std::string> dosNames(sortedNames.size());
  std::set<std::string> claimed;
  std::map<std::string, NumberRuns> numbers;
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (!IsValid83(sortedNames[i])) continue;
    const std::string upper = UpperAscii(sortedNames[i]);
    if (!claimed.insert(upper).second) continue;
    dosNames[i] = upper;
    TakeAliasLikeName(numbers, upper);
  }
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (!dosNames[i].empty()) continue;
    std::string base, ext;
    AliasParts(sortedNames[i], base, ext);
    // Each name in the folder blocks at most one number, so this ends.
    uint64_t lowest = 1;  // the first number with this many digits
    for (size_t digits = 1;; ++digits, lowest *= 10) {
      const size_t room = digits + 1 < 8 ? 8 - (digits + 1) : 0;
      const std::string stem = base.substr(0, std::min<size_t>(room, 6));
      NumberRuns& runs = RunsOf(numbers, stem, ext);
      const uint64_t n = FirstFreeNumber(runs, lowest);
      if (n / 10 >= lowest) continue;  // every number of this many digits is taken
      TakeNumber(runs, n);
      dosNames[i] = stem + "~" + std::to_string(n) + ext;
      break;
    }
  }
  return dosNames;
}

bool FindNamedEntry(const std::vector<std::string>& sortedNames, const std::vector<std::string>& dosNames,
                    const std::string& component, size_t& index) {
  const size_t count = std::min(sortedNames.size(), dosNames.size());
  for (size_t i = 0; i < count; ++i)
    if (SameIgnoringCase(dosNames[i], component)) {
      index = i;
      return true;
    }
  for (size_t i = 0; i < count; ++i)
    if (sortedNames[i] == component) {
      index = i;
      return true;
    }
  for (size_t i = 0; i < count; ++i)
    if (SameIgnoringCase(sortedNames[i], component)) {
      index = i;
      return true;
    }
  return false;
}

int CaseLetters(const std::string& name) {
  int letters = 0;
  for (char c : name)
    if (IsAsciiLetter(c)) ++letters;
  return std::min(letters, MaxCaseLetters);
}

uint32_t CaseVariantCount(const std::string& name) { return uint32_t{1} << CaseLetters(name); }

uint32_t CaseRank(const std::string& name) {
  uint32_t rank = 0;
  int letters = 0;
  for (char c : name) {
    if (!IsAsciiLetter(c) || letters++ >= MaxCaseLetters) continue;
    rank = rank << 1 | (c >= 'a' ? 1u : 0u);
  }
  return rank;
}

std::string CaseVariant(const std::string& name, uint32_t rank) {
  std::string variant = name;
  int bit = CaseLetters(name);
  for (char& c : variant) {
    if (!IsAsciiLetter(c) || bit == 0) continue;
    --bit;
    c = (rank >> bit & 1) != 0 ? LowerAscii(c) : UpperAscii(c);
  }
  return variant;
}
