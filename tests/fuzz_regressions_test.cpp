// Replays every input the loading fuzzers have kept in fuzz/regressions/
// through the same loading path: each must come to a defined end (loaded, or
// stopped by the viewer's own message) with the store consistent; and each
// through the EXIF orientation parser, which must give 1 to 8.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "load_harness.h"
#include "loading/exif_orientation.h"
#include "test_support.h"

namespace {

std::vector<std::filesystem::path> RegressionInputs() {
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(DUOSCOPE_SOURCE_DIR) / "fuzz" / "regressions";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "README.md" || name.starts_with(".")) continue;
    inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class FuzzRegressions : public LoadHarnessTest {
 protected:
  void SetUp() override {
    LoadHarnessTest::SetUp();
    ASSERT_TRUE(WriteLoadFile(harness, nullptr, 0));
    ASSERT_TRUE(LoadNameResolves(harness)) << "have no file at " << Shell.FileName;
  }
};

TEST_F(FuzzRegressions, EveryKeptInputEndsInADefinedAnswer) {
  // A folder with no inputs kept replays nothing and passes.
  for (const std::filesystem::path& input : RegressionInputs()) {
    SCOPED_TRACE(input.filename().string());
    const std::string bytes = ReadFileBytes(input.string());
    const std::vector<uint8_t> block(bytes.begin(), bytes.end());
    const uint8_t orientation = ExifOrientation(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_TRUE(orientation >= 1 && orientation <= 8) << "have orientation " << int{orientation};
    ASSERT_TRUE(WriteLoadFile(harness, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // Each input as the GIF reader takes it, and with --all-formats, where
    // the readers of the other formats take theirs.
    for (const bool allFormats : {false, true}) {
      SCOPED_TRACE(allFormats ? "with --all-formats" : "GIF only");
      harness.allFormats = allFormats;
      try {
        if (LoadWrittenPicture(harness) == LoadOutcome::Loaded) {
          EXPECT_EQ(LoadFault(), "") << "have a broken store after loading, want a consistent one";
        }
      } catch (const ScriptEnded&) {
        // The script is empty, so a wait for a key ends it.
        ADD_FAILURE() << "have a wait for a key while loading, want none";
      }
    }
  }
}

}  // namespace
