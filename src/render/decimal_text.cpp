// Whole numbers as decimal text for the status line and the histogram: digits
// with a leading "-" when negative, no spaces and no leading zeros.

#include "render/decimal_text.h"

std::string DecimalText(int64_t n) {
  // The magnitude in unsigned arithmetic, so the most negative value is safe.
  uint64_t magnitude =
      n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string text;
  text.reserve(count + 1);
  if (n < 0) text.push_back('-');
  while (count > 0) text.push_back(digits[--count]);
  return text;
}
