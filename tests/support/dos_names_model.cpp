// The plain forms of the DOS naming the tests compare the file layer with.
#include "dos_names_model.h"

#include <dirent.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/ascii_case.h"
#include "platform/dos_names.h"

// The alias numbering in its plain form, kept as the model: every name that
// needs an alias tries ~1, ~2, ... in turn until one is free.
std::vector<std::string> ModelDosNames(const std::vector<std::string>& sortedNames) {
  std::vector<std::string> dosNames(sortedNames.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (!IsValid83(sortedNames[i])) continue;
    const std::string upper = UpperAscii(sortedNames[i]);
    if (taken.insert(upper).second) dosNames[i] = upper;
  }
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (!dosNames[i].empty()) continue;
    std::string base, ext;
    AliasParts(sortedNames[i], base, ext);
    for (uint64_t n = 1;; ++n) {
      const std::string number = "~" + std::to_string(n);
      const size_t room = number.size() < 8 ? 8 - number.size() : 0;
      const std::string alias = base.substr(0, std::min<size_t>(room, 6)) + number + ext;
      if (taken.insert(alias).second) {
        dosNames[i] = alias;
        break;
      }
    }
  }
  return dosNames;
}

// A made-up folder: count names drawn from stems that share their first
// letters (so numbers run past 9, 99 and 999 and the base is cut shorter),
// valid 8.3 names that look like aliases (ABCDEF~1.GIF, with numbers at the
// digit boundaries, and ~0 or ~01 that no alias can be), bases shorter than
// the cut, names that differ only in case, and extensions long, empty or
// doubled. Sorted by bytes, as a folder is listed.
std::vector<std::string> MadeUpFolder(uint32_t seed, int count) {
  static const char* const stems[] = {
      "holiday photograph ", "holiday", "Holiday", "HOLIDAY", "holida", "holid", "holi",
      "hol", "ho", "h", "holiday~", "ho~1 ", "abcdef", "ABCDEFGH", "abcdefghi", "a b", "+",
      "", ".hidden ", "caf\xc3\xa9 "};
  static const char* const exts[] = {".gif", ".GIF", ".Gif", ".jpeg", "", ".", ".a.gif", ".g~1"};
  static const int edges[] = {0, 1, 2, 8, 9, 10, 11, 98, 99, 100, 101, 999, 1000, 1001};
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  std::set<std::string> names;
  while (static_cast<int>(names.size()) < count) {
    std::string name;
    if (next(5) == 0) {
      // An 8.3 name of alias form: HOLIDA~N, HOLID~NN, HOLI~NNN, ... as the
      // numbering would write it, or with a leading zero.
      const int n = edges[next(std::size(edges))];
      const std::string number = (next(8) == 0 ? "0" : "") + std::to_string(n);
      const size_t keep = number.size() < 7 ? 7 - number.size() : 0;
      name = std::string("HOLIDAY").substr(0, std::min<size_t>(keep, 6)) + "~" + number;
      name += next(3) == 0 ? "" : ".GIF";
    } else {
      // Half of them share stem and extension, so that their numbers reach
      // 4 digits in the larger folders.
      const bool shared = next(2) == 0;
      name = stems[shared ? 0 : next(std::size(stems))];
      if (shared || next(4) != 0) name += std::to_string(next(5000));
      name += exts[shared ? 0 : next(std::size(exts))];
    }
    for (char& c : name)
      if (next(6) == 0) c = next(2) ? UpperAscii(c) : LowerAscii(c);
    if (!name.empty() && name != "." && name != "..") names.insert(name);
  }
  return {names.begin(), names.end()};
}

bool ListModel(const std::string& hostDir, ListedModel& model) {
  model = ListedModel{};
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return false;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name != "." && name != "..") model.hostNames.push_back(name);
  }
  closedir(dir);
  std::sort(model.hostNames.begin(), model.hostNames.end());
  model.dosNames = AssignDosNames(model.hostNames);
  return true;
}

std::string ModelDosNameIn(const ListedModel& model, const std::string& hostName) {
  for (size_t i = 0; i < model.hostNames.size(); ++i)
    if (model.hostNames[i] == hostName) return model.dosNames[i];
  return AssignDosNames({hostName})[0];
}

bool ModelFindHostName(const ListedModel& model, const std::string& component,
                       std::string& hostName) {
  for (size_t i = 0; i < model.hostNames.size(); ++i)
    if (SameIgnoringCase(model.dosNames[i], component)) {
      hostName = model.hostNames[i];
      return true;
    }
  for (const std::string& name : model.hostNames)
    if (name == component) {
      hostName = name;
      return true;
    }
  for (const std::string& name : model.hostNames)
    if (SameIgnoringCase(name, component)) {
      hostName = name;
      return true;
    }
  return false;
}
