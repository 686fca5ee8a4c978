// A test's files on the memory drive: its bytes put under a name, so that a
// test of a reader or of the picker needs no file on the host's disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/memory_files.h"

// Puts (or replaces) the file; a name or size the drive refuses fails the test.
inline void PutTestFile(const std::string& name, const std::string& bytes) {
  EXPECT_TRUE(PutMemoryFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
      << "the memory drive refused " << name;
}

// The DOS path of a file put under a name that is already 8.3 (upper case).
inline std::string MemoryDosPath(const std::string& upperName) {
  return std::string(1, MemoryDriveLetter) + ":\\" + upperName;
}
