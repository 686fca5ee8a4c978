// Files the programs write (snapshots, screenshots): always whole or not at
// all. A write that fails leaves nothing behind and says why in the host's
// own words (the system's error text), never a library's bare complaint.
#pragma once

#include <string>
#include <string_view>

// Writes bytes into a new temporary file beside path and renames it over
// path: a file there is replaced whole, a symlink there is replaced, never
// followed. False with "path: reason".
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error);

// Writes bytes into path, which must not exist yet (nothing is replaced, a
// symlink there counts as existing). False with "path: reason"; exists tells
// that the name was taken.
bool WriteFileNew(const std::string& path, std::string_view bytes, std::string& error, bool& exists);
