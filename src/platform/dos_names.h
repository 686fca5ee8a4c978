// The naming rules of the DOS view, pure functions of host names: which names
// are valid 8.3 names, the aliases of the others, the DOS names of a whole
// folder and which of its entries a name stands for, and the case variants of
// a name in sorted host order, which decide whether a valid name keeps its
// upper-cased form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether a host name is a valid 8.3 name as it stands (any case).
bool IsValid83(const std::string& name);
// Base (all its valid characters, upper case, "_" when none) and extension
// (".XYZ" or "") of the alias for a host name.
void AliasParts(const std::string& hostName, std::string& base, std::string& ext);
// The DOS names of one folder's host names, given in sorted byte order.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& sortedNames);
// The entry of a folder named whole (its host names in sorted byte order and
// their DOS names from AssignDosNames) that a DOS path component stands for:
// found by DOS name (or alias) first, then by the exact host name, then by
// host name in any case; false when it stands for none.
bool FindNamedEntry(const std::vector<std::string>& sortedNames, const std::vector<std::string>& dosNames,
                    const std::string& component, size_t& index);

// Case variants: the names that differ from name only in the case of its
// ASCII letters. In sorted byte order an upper-case letter comes before its
// lower-case form, so variant number r has letter i (of n, from the left) in
// lower case exactly when bit n - 1 - i of r is set: variants sort as their
// numbers do. Names of at most MaxCaseLetters letters (an 8.3 name has 11).
constexpr int MaxCaseLetters = 16;
int CaseLetters(const std::string& name);
uint32_t CaseVariantCount(const std::string& name);  // 2 to the number of letters
uint32_t CaseRank(const std::string& name);          // its variants sorting before it
std::string CaseVariant(const std::string& name, uint32_t rank);
