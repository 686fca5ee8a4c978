// The text console, keyboard queue and memory pool: the PC behaviour the
// picker, the banner and the loader rely on.
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "platform/text_console.h"

namespace {

// Drives the console, key queue and memory pool through their calls and reads the results from the
// screen arrays and counters. Cursor positions count from 1 but the arrays from 0, so row 25,
// column 80 is chars[24][79]. All three keep global state, which SetUp resets before each test.
std::string RowText(int row) {
  return std::string(reinterpret_cast<const char*>(Console.chars[row - 1]), TextColumns);
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ResetKeyboard();
    ResetPool();
  }
};

TEST_F(ConsoleTest, TextWrapsAtColumn80AndScrollsAtTheLastRow) {
  // Columns 79 and 80 take a and b, then c wraps to the next row and leaves the cursor in column
  // 2.
  CursorTo(79, 1);
  WriteText("abc");
  EXPECT_EQ(Console.chars[0][78], 'a');
  EXPECT_EQ(Console.chars[0][79], 'b');
  EXPECT_EQ(Console.chars[1][0], 'c');
  EXPECT_EQ(Console.column, 2);

  CursorTo(1, 1);
  WriteText("top");
  CursorTo(1, 25);
  TextAttribute(120);
  WriteText("last");
  WriteLine();
  EXPECT_EQ(Console.row, 25) << "WriteLine on the last row stays there";
  EXPECT_EQ(RowText(24).substr(0, 4), "last") << "the screen scrolled up one row";
  // Scrolling moves attributes along with the characters, so 120 is now found on row 24, index 23.
  EXPECT_EQ(Console.attrs[23][0], 120);
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_NE(RowText(1).substr(0, 3), "top");
}

TEST_F(ConsoleTest, ClearsUseTheCurrentAttribute) {
  TextAttribute(120);
  ClearScreen();
  EXPECT_EQ(Console.attrs[24][79], 120);
  EXPECT_EQ(Console.column, 1);
  EXPECT_EQ(Console.row, 1);
  TextAttribute(7);
  CursorTo(70, 3);
  ClearToLineEnd();
  // Clearing starts at the cursor's own cell, column 70 or index 69; index 68 keeps 120 from
  // ClearScreen.
  EXPECT_EQ(Console.attrs[2][68], 120);
  EXPECT_EQ(Console.attrs[2][69], 7);
  EXPECT_EQ(Console.attrs[2][79], 7);
  EXPECT_EQ(Console.column, 70) << "the cursor stays";
}

TEST_F(ConsoleTest, BeepInsideALineLeavesItUnchanged) {
  CursorTo(5, 2);
  WriteText("ab\acd");
  EXPECT_EQ(RowText(2).substr(4, 4), "abcd");
  // The bell takes no cell, so four letters from column 5 end at 9.
  EXPECT_EQ(Console.column, 9);
}

TEST_F(ConsoleTest, NumbersHaveNoPadding) {
  WriteNumber(-42);
  WriteNumber(535231);
  EXPECT_EQ(RowText(1).substr(0, 9), "-42535231");
}

TEST_F(ConsoleTest, ExtendedKeyDeliversBothBytesWhilePolling) {
  PushExtendedKey(72);
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKey(), 0);
  // A polling loop may check between the two bytes, so the queue must still report a key after the
  // leading 0.
  ASSERT_TRUE(KeyWaiting()) << "the scan code still waits";
  EXPECT_EQ(GetKey(), 72);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, PoolCountsEveryBlockAgainstTheBudget) {
  ResetPool(1000);
  uint8_t* a = PoolAllocate(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PoolFreeBytes(), 400u);
  // One byte more than the 400 left is refused, while exactly 400 fits below.
  EXPECT_EQ(PoolAllocate(401), nullptr);
  EXPECT_EQ(PoolFreeBytes(), 400u) << "a refused block takes nothing";
  uint8_t* b = PoolAllocate(400);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PoolFreeBytes(), 0u);
  // The caller passes the size again on release, and it must equal the allocated size for the
  // count to return to 1000.
  PoolRelease(a, 600);
  PoolRelease(b, 400);
  EXPECT_EQ(PoolFreeBytes(), 1000u);
}

}  // namespace
