// The fixture of the tests of the readers of the other formats: a picture's
// bytes loaded as the picked file with --all-formats (ESC typed at a look at
// the keyboard, where a test asks for it), the rows the store holds read
// back, what must be left after a load, and the comparison of gray pictures
// that says where they differ.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "loading/gif_reader.h"
#include "loading/picture_formats.h"
#include "picture_diff.h"
#include "platform/memory_pool.h"
#include "test_support.h"

// Row `row` of the text screen (from 1), and a text without its trailing spaces.
std::string RowText(int row);
std::string Trimmed(std::string text);

// Have and want must be the same picture; on a mismatch the first
// differing pixel, the count and the box of the differences, and both
// pictures as PGM in the test output.
::testing::AssertionResult SameGrays(const GrayPicture& have, const GrayPicture& want, const std::string& label);

// The ending of a file's name: ".png".
std::string Ending(const std::string& name);

class FormatReaderTest : public ViewerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the bytes as the picked file NAME (an 8.3 name) on the memory
  // drive; "" when the picture loaded, else the message of the stop.
  std::string Load(const std::string& bytes, const std::string& name = "PIC.PNG");
  // The same for a file already in the host folder (a sparse one, larger
  // than the memory drive takes).
  std::string LoadWritten(const std::string& name);
  std::string LoadAt(const std::string& name, const std::string* memoryBytes);
  std::string lastStop_, lastNote_;  // of the last load that stopped

  // The rows the store holds of the picture.
  GrayPicture Held() const;
  // What must hold after every load that returned: the file closed, the
  // buffer and every library object given back, the pages held alone.
  void ExpectNothingLeft(const std::string& label) const;
  std::string Dos(const std::string& name) const;      // on the memory drive, as Load puts it
  std::string HostDos(const std::string& name) const;  // in the host folder, as LoadWritten finds it

  TempFolder folder_;
  std::string dosDir_;
  uint32_t budget_ = DefaultPoolBudget;
  bool allFormats_ = true;
  // ESC typed at the keyboard's look with this number (from 1) while the
  // next load runs; 0: no key. Looks and bells of the last load, counted.
  uint32_t escAtLook_ = 0;
  uint32_t looks_ = 0;
  int beeps_ = 0;
};
