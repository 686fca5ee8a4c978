// Whole numbers as the status line and the histogram write them.
#pragma once

#include <cstdint>
#include <string>

std::string DecimalText(int64_t n);  // "-" for negatives, no padding
