// The key tables of the viewer and the refusal rules of the tone keys.
#include <gtest/gtest.h>

#include "platform/ascii_case.h"
#include "platform/key_codes.h"
#include "render/real6.h"
#include "shell/command_dispatch.h"
#include "shell/redraw_cycle.h"

namespace {

// Runs key and scan codes through the dispatch tables, then tries the rules that refuse a tone
// step or change the mode. Each code is folded by UpperAscii before the lookup, so the tables are
// tested with upper-case input only. Key 0 gives Command::Extended, and the codes of extended keys
// have a table of their own, reached through a second helper. The later tests call the rule
// functions directly with plain values, so no test needs a setup or an order.
Command ForKey(uint8_t key) { return CommandForKey(UpperAscii(key)); }
Command ForScan(uint8_t scan) { return CommandForScanCode(UpperAscii(scan)); }

TEST(CommandDispatchTest, LettersWorkInBothCases) {
  const struct {
    char key;
    Command want;
  } cases[] = {
      {'q', Command::Leave},        {'b', Command::Break},         {'i', Command::ToggleInverse},
      {'s', Command::ModeSparse},   {'n', Command::ModeNormal},    {'d', Command::ModeDither},
      {'h', Command::ModeHalftone}, {'o', Command::ModeOldHt},     {'t', Command::ModeRandomHt},
      {'l', Command::ModeSlanted},  {'p', Command::ModePictogram}, {'m', Command::OverviewMap},
      {'g', Command::Histogram},    {'r', Command::Reduce},        {'f', Command::Mirror},
  };
  for (const auto& c : cases) {
    // The lower-case letter depends on the fold in ForKey, while its capital, 32 below it in ASCII
    // ('q' is 113, 'Q' is 81), passes through unchanged.
    EXPECT_EQ(ForKey(static_cast<uint8_t>(c.key)), c.want) << c.key;
    EXPECT_EQ(ForKey(static_cast<uint8_t>(c.key - 32)), c.want) << static_cast<char>(c.key - 32);
  }
}

// The bare 8 is the backspace code and is refused, whereas the character '8' is code 56 and
// changes the cell height.
TEST(CommandDispatchTest, SignsDigitsAndControlKeys) {
  const struct {
    uint8_t key;
    Command want;
  } cases[] = {
      {KeyEsc, Command::Leave},        {KeySpace, Command::Restart},   {KeyTab, Command::FlipPages},
      {'/', Command::ToggleStatusLine}, {'-', Command::Darker},        {'+', Command::Brighter},
      {'>', Command::ContrastUp},       {'.', Command::ContrastUp},    {'<', Command::ContrastDown},
      {',', Command::ContrastDown},     {'?', Command::Help},          {'8', Command::CellHeightDown},
      {'2', Command::CellHeightUp},     {'4', Command::CellWidthDown}, {'6', Command::CellWidthUp},
      {0, Command::Extended},           {KeyEnter, Command::Refuse},   {8, Command::Refuse},
      {'x', Command::Refuse},           {'5', Command::Refuse},        {255, Command::Refuse},
  };
  // The cast to int makes a failure print the code as a number, since a uint8_t would be streamed
  // as a character.
  for (const auto& c : cases) EXPECT_EQ(ForKey(c.key), c.want) << "key " << int(c.key);
}

TEST(CommandDispatchTest, ExtendedKeysActAsTheKeysTheyStandFor) {
  const struct {
    uint8_t scan;
    Command want;
  } cases[] = {
      {ScanF1, Command::ModeSparse},       {ScanF1 + 1, Command::ModeNormal},
      {ScanF1 + 2, Command::ModeDither},   {ScanF1 + 3, Command::ModeOldHt},  // F4 is OLD-HT
      {ScanF1 + 4, Command::ModeHalftone},                                    // F5 is HALFTONE
      {ScanF1 + 5, Command::ModeRandomHt}, {ScanF1 + 6, Command::ModeSlanted},
      {ScanF1 + 7, Command::ModePictogram}, {ScanF1 + 8, Command::FlipPages},
      {ScanF10, Command::Help},            {ScanIns, Command::ContrastUp},
      {ScanDel, Command::ContrastDown},    {ScanHome, Command::JumpHome},
      {ScanUp, Command::StepUp},           {ScanPgUp, Command::JumpTop},
      {ScanLeft, Command::StepLeft},       {ScanRight, Command::StepRight},
      {ScanEnd, Command::JumpEnd},         {ScanDown, Command::StepDown},
      {ScanPgDn, Command::JumpBottom},
      // Scan codes are upper-cased like letters: 0x61..0x7A act as 0x41..0x5A.
      {0x68, Command::StepUp},             // Alt+F1 as Up
      {0x70, Command::StepDown},           // Alt+F9 as Down
      {0x73, Command::ContrastDown},       // Ctrl+Left as Del
      {0x54, Command::Refuse},             // Shift+F1 has no meaning
      {0x3A, Command::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(ForScan(c.scan), c.want) << "scan " << int(c.scan);
}

// The flag is true for "-", which raises the value by 8, and false for "+", which lowers it. The
// result of the step has to stay in range: 240 may go to 248, but 246 would reach 254 and is
// refused.
TEST(CommandDispatchTest, BrightnessStaysBetween0And248) {
  EXPECT_FALSE(BrightnessStepAllowed(248, true)) << "- at 248";
  EXPECT_FALSE(BrightnessStepAllowed(246, true));
  EXPECT_TRUE(BrightnessStepAllowed(240, true));
  EXPECT_TRUE(BrightnessStepAllowed(248, false)) << "+ at 248 gives 240";
  EXPECT_TRUE(BrightnessStepAllowed(8, false));
  EXPECT_FALSE(BrightnessStepAllowed(0, false)) << "+ at 0";
}

// The two numbers are numerator and denominator, so 901, 100 is 9.01 and 99, 1000 is 0.099. Here
// the value before the step is compared, so exactly 9.0 still allows one step up.
TEST(CommandDispatchTest, ContrastLimitsAllowTheStepAtEquality) {
  EXPECT_TRUE(ContrastStepAllowed(Real6Nearest(9, 1), true)) << "exactly 9.0 allows >";
  EXPECT_FALSE(ContrastStepAllowed(Real6Nearest(901, 100), true));
  EXPECT_TRUE(ContrastStepAllowed(Real6Nearest(1, 10), false)) << "exactly 0.1 allows <";
  EXPECT_FALSE(ContrastStepAllowed(Real6Nearest(99, 1000), false));
}

// Both cell sizes must be 1 for the rule to act; 1 by 2 and 2 by 1 each leave the mode alone.
TEST(CommandDispatchTest, SparseRuleAppliesOnlyAtOneByOneCells) {
  const uint8_t becomeSparse[] = {Normal, Halftone, OldHt, RandomHt, Slanted};
  for (uint8_t mode : becomeSparse) {
    EXPECT_EQ(ModeAfterSparseRule(mode, 1, 1), Sparse) << int(mode);
    EXPECT_EQ(ModeAfterSparseRule(mode, 1, 2), mode) << int(mode);
    EXPECT_EQ(ModeAfterSparseRule(mode, 2, 1), mode) << int(mode);
  }
  // Dither and Pictogram keep their mode even at 1 by 1, and Sparse is already the mode the rule
  // would give.
  const uint8_t stay[] = {Sparse, Dither, Pictogram};
  for (uint8_t mode : stay) EXPECT_EQ(ModeAfterSparseRule(mode, 1, 1), mode) << int(mode);
}

}  // namespace
