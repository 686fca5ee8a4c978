// Expansion of a DOS path to a full path and its splitting into directory,
// name and extension, as the DOS file services of the original did them.
#pragma once

#include <string>

// Drive letter, colon, backslash and folders, upper-cased, "." dropped and ".."
// resolved against the drive's current directory.
std::string DosExpandPath(const std::string& path);
// dir: up to and including the last backslash or colon; name: up to the first
// point after it; ext: the rest, point included.
void DosSplitPath(const std::string& path, std::string& dir, std::string& name,
                  std::string& ext);
