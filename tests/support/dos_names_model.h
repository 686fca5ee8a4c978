// The DOS naming in its plain forms, kept as models for the tests: aliases
// numbered by trying ~1, ~2, ... in turn; a folder read whole and named by
// AssignDosNames, with its names found by DOS name, exact host name and host
// name in any case, as the file layer did before it learned single names by
// probing; and made-up folders of names that share stems, differ in case and
// look like aliases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> ModelDosNames(const std::vector<std::string>& sortedNames);

std::vector<std::string> MadeUpFolder(uint32_t seed, int count);

// A host folder read whole: its names in sorted byte order and their DOS names.
struct ListedModel {
  std::vector<std::string> hostNames, dosNames;
};
bool ListModel(const std::string& hostDir, ListedModel& model);
// The DOS name of an entry: from the listing, or as if it stood alone.
std::string ModelDosNameIn(const ListedModel& model, const std::string& hostName);
// The entry a component stands for: by DOS name, exact host name, any case.
bool ModelFindHostName(const ListedModel& model, const std::string& component,
                       std::string& hostName);
