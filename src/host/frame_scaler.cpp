// The frame fitted into the window: whole multiples with a black border, or
// the sharp look (nearest neighbour to a whole multiple, then one smooth
// step). Fast paths over tables; tests/frame_scaler_test.cpp keeps the plain
// per-pixel form both must equal bit for bit.
#include "host/frame_scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>


namespace {

// The shown frame's aspect, 1440 : 1050 in lowest terms.
constexpr int64_t AspectAcross = 48;
constexpr int64_t AspectDown = 35;
static_assert(FrameShownWidth * AspectDown == FrameShownHeight * AspectAcross);

constexpr uint32_t WeightOne = 256;  // smooth-step weights are in 256ths

// One output pixel of the smooth step in one direction: the two frame
// pixels it lies between and the second's weight; weight 0 whenever both
// are the same frame pixel.
struct Tap {
  int first = 0, second = 0;
  uint32_t weight = 0;
};

// The smooth step from frameSize pixels enlarged multiple times to outSize
// pixels: output pixel o samples the enlarged row at (o + 1/2) * enlarged /
// outSize - 1/2, clamped to its ends, worked out in exact integers and the
// weight rounded to the nearest 256th.
std::vector<Tap> SmoothTaps(int frameSize, int multiple, int outSize) {
  std::vector<Tap> taps(static_cast<size_t>(outSize));
  const int64_t enlarged = static_cast<int64_t>(frameSize) * multiple;
  const int64_t den = 2 * static_cast<int64_t>(outSize);
  for (int o = 0; o < outSize; ++o) {
    const int64_t num = (2 * static_cast<int64_t>(o) + 1) * enlarged - outSize;
    int64_t at = 0, weight = 0;
    if (num > 0) {
      at = num / den;
      weight = (num % den * WeightOne + den / 2) / den;
      if (weight == WeightOne) ++at, weight = 0;
    }
    if (at >= enlarged - 1) {
      at = enlarged - 1;
      weight = 0;
    }
    Tap& tap = taps[static_cast<size_t>(o)];
    tap.first = static_cast<int>(at / multiple);
    tap.second = static_cast<int>((weight == 0 ? at : at + 1) / multiple);
    tap.weight = tap.first == tap.second ? 0 : static_cast<uint32_t>(weight);
  }
  return taps;
}

void FillRow(uint32_t* row, int count, uint32_t value) {
  if (count > 0) std::fill_n(row, count, value);
}

// The border: every output pixel outside the fit's rectangle.
void PaintBorder(const FrameFit& fit, uint32_t black, uint32_t* out, ptrdiff_t pitch, int outWidth, int outHeight) {
  const int right = fit.x + fit.width;
  const int bottom = fit.y + fit.height;
  for (int y = 0; y < outHeight; ++y) {
    uint32_t* row = out + y * pitch;
    if (y < fit.y || y >= bottom) {
      FillRow(row, outWidth, black);
    } else {
      FillRow(row, fit.x, black);
      FillRow(row + right, outWidth - right, black);
    }
  }
}

// Whole multiples: each frame row expanded once into a line of its own, then
// written out for each of the output rows it covers.
void PaintExact(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                ptrdiff_t pitch, int firstRow, int lastRow) {
  const size_t rowBytes = static_cast<size_t>(fit.width) * sizeof(uint32_t);
  std::vector<uint32_t> line(static_cast<size_t>(fit.width));
  uint32_t* first = out + fit.y * pitch + fit.x;
  // Two frame pixels at a time become their four output pixels from a table
  // of every pair of colours, so that a row costs one load and one store a
  // pair rather than a look-up a pixel.
  struct PairTable {
    uint32_t pixels[256][4];
  };
  std::unique_ptr<PairTable> pairs;
  if (fit.across == FramePixelAcross) {
    pairs = std::make_unique<PairTable>();
    for (int i = 0; i < 256; ++i) {
      const uint32_t a = palette[i & 15], b = palette[i >> 4];
      pairs->pixels[i][0] = pairs->pixels[i][1] = a;
      pairs->pixels[i][2] = pairs->pixels[i][3] = b;
    }
  }
  for (int fy = firstRow; fy <= lastRow; ++fy) {
    const uint8_t* colours = frame.colours[fy];
    if (fy == firstRow || std::memcmp(colours, frame.colours[fy - 1], FrameWidth) != 0) {
      if (fit.across == FramePixelAcross) {
        for (int fx = 0; fx < FrameWidth; fx += 2) {
          const int pair = (colours[fx] & 15) | (colours[fx + 1] & 15) << 4;
          std::memcpy(&line[2 * static_cast<size_t>(fx)], pairs->pixels[pair], sizeof pairs->pixels[pair]);
        }
      } else {
        uint32_t* at = line.data();
        for (int fx = 0; fx < FrameWidth; ++fx) at = std::fill_n(at, fit.across, palette[colours[fx] & 15]);
      }
    }
    uint32_t* row = first + static_cast<ptrdiff_t>(fy) * fit.down * pitch;
    // Note: plain stores: a surface the size of a window stays in the
    // caches between presentations, where stores that bypass them cost
    // half again as much.
    for (int r = 0; r < fit.down; ++r) std::memcpy(row + r * pitch, line.data(), rowBytes);
  }
}

// The smooth step's mixing, byte by byte: out = (a * (256 - w) + b * w +
// 128) / 256, rounded down, which is a and b mixed with b weighing w/256,
// rounded to nearest. Plain loops over bytes in 16-bit arithmetic (a sum is
// at most 255 * 256 + 128), which the compiler turns into vector code; with
// w = 0, or a equal to b, out is a, so mixing without looking first is exact.
void MixBytes(const uint8_t* a, const uint8_t* b, const uint8_t* weights, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t w = weights[i];
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * (WeightOne - w) + b[i] * w + 128) >> 8);
  }
}

void MixBytes(const uint8_t* a, const uint8_t* b, uint32_t weight, uint8_t* out, size_t count) {
  const uint16_t w = static_cast<uint16_t>(weight), keep = static_cast<uint16_t>(WeightOne - weight);
  for (size_t i = 0; i < count; ++i)
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * keep + b[i] * w + 128) >> 8);
}

const uint8_t* Bytes(const uint32_t* pixels) { return reinterpret_cast<const uint8_t*>(pixels); }
uint8_t* Bytes(uint32_t* pixels) { return reinterpret_cast<uint8_t*>(pixels); }

// The frame rows the sharp look is mixing, each smoothed across to the
// rectangle's width: two rows kept, the older one replaced; a row equal to
// the other one kept is copied rather than smoothed again.
class SmoothedRows {
 public:
  SmoothedRows(const ScreenFrame& frame, const uint32_t palette[16], const std::vector<Tap>& columns)
      : frame_(frame),
        palette_(palette),
        width_(columns.size()),
        weights_(4 * width_),
        firsts_(width_),
        seconds_(width_),
        left_(width_),
        right_(width_) {
    for (size_t x = 0; x < width_; ++x) {
      std::fill_n(&weights_[4 * x], 4, static_cast<uint8_t>(columns[x].weight));
      firsts_[x] = static_cast<uint16_t>(columns[x].first);
      seconds_[x] = static_cast<uint16_t>(columns[x].second);
    }
    for (Slot& slot : slots_) slot.pixels.resize(width_);
  }

  const uint32_t* Row(int frameRow) {
    for (int i = 0; i < 2; ++i) {
      if (slots_[i].frameRow == frameRow) {
        newest_ = i;
        return slots_[i].pixels.data();
      }
    }
    const Slot& other = slots_[newest_];
    newest_ = 1 - newest_;
    Slot& slot = slots_[newest_];
    slot.frameRow = frameRow;
    if (other.frameRow >= 0 && std::memcmp(frame_.colours[other.frameRow], frame_.colours[frameRow], FrameWidth) == 0) {
      std::memcpy(slot.pixels.data(), other.pixels.data(), width_ * sizeof(uint32_t));
      return slot.pixels.data();
    }
    uint32_t colours[FrameWidth];
    for (int fx = 0; fx < FrameWidth; ++fx) colours[fx] = palette_[frame_.colours[frameRow][fx] & 15];
    for (size_t x = 0; x < width_; ++x) {
      left_[x] = colours[firsts_[x]];
      right_[x] = colours[seconds_[x]];
    }
    MixBytes(Bytes(left_.data()), Bytes(right_.data()), weights_.data(), Bytes(slot.pixels.data()), 4 * width_);
    return slot.pixels.data();
  }

 private:
  struct Slot {
    int frameRow = -1;
    std::vector<uint32_t> pixels;
  };
  const ScreenFrame& frame_;
  const uint32_t* palette_;
  size_t width_;
  std::vector<uint8_t> weights_;            // each column's weight, once for each of its bytes
  std::vector<uint16_t> firsts_, seconds_;  // each column's two frame columns
  std::vector<uint32_t> left_, right_;      // and their colours in the row smoothed
  Slot slots_[2];
  int newest_ = 0;
};

// The sharp look: per output column and per output row the two frame pixels
// and the weight, worked out once. A row whose two frame rows are the same
// row, or equal, is a copy of one smoothed row; the others mix two.
// Note: within a row every pixel is mixed, without looking whether its two
// sources differ: on a page of dots that test costs more than it saves.
void PaintSharp(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                ptrdiff_t pitch, int firstRow, int lastRow, int& firstOut, int& lastOut) {
  const std::vector<Tap> columns = SmoothTaps(FrameWidth, fit.across, fit.width);
  const std::vector<Tap> rows = SmoothTaps(FrameHeight, fit.down, fit.height);
  SmoothedRows smoothed(frame, palette, columns);
  const size_t rowBytes = static_cast<size_t>(fit.width) * sizeof(uint32_t);
  for (int y = 0; y < fit.height; ++y) {
    const Tap& tap = rows[static_cast<size_t>(y)];
    // Only the rows that show one of the frame rows asked for.
    if (tap.second < firstRow || tap.first > lastRow) continue;
    if (firstOut < 0) firstOut = fit.y + y;
    lastOut = fit.y + y;
    uint32_t* row = out + (fit.y + y) * pitch + fit.x;
    if (tap.weight == 0 || std::memcmp(frame.colours[tap.first], frame.colours[tap.second], FrameWidth) == 0) {
      std::memcpy(row, smoothed.Row(tap.first), rowBytes);
      continue;
    }
    const uint32_t* upper = smoothed.Row(tap.first);
    const uint32_t* lower = smoothed.Row(tap.second);
    MixBytes(Bytes(upper), Bytes(lower), tap.weight, Bytes(row), rowBytes);
  }
}

// A fit ScaleFrame can paint into this output: its rectangle inside it; for
// whole multiples a rectangle of exactly that many frames, for the sharp
// look multiples whose enlarged frame is not larger than the rectangle (or
// 1, where even the frame is larger).
bool FitsOutput(const FrameFit& fit, int outWidth, int outHeight) {
  if (fit.x < 0 || fit.y < 0 || fit.width < 0 || fit.height < 0) return false;
  if (int64_t{fit.x} + fit.width > outWidth || int64_t{fit.y} + fit.height > outHeight) return false;
  if (fit.width == 0 || fit.height == 0) return true;
  if (fit.across < 1 || fit.down < 1) return false;
  if (fit.exact) {
    return int64_t{FrameWidth} * fit.across == fit.width && int64_t{FrameHeight} * fit.down == fit.height;
  }
  return fit.across <= std::max(1, fit.width / FrameWidth) && fit.down <= std::max(1, fit.height / FrameHeight);
}

}  // namespace

FrameFit FitFrame(int outWidth, int outHeight) {
  FrameFit fit;
  if (outWidth <= 0 || outHeight <= 0) return fit;
  const int k = std::min(outWidth / FrameShownWidth, outHeight / FrameShownHeight);
  if (k >= 1) {
    fit.exact = true;
    fit.across = FramePixelAcross * k;
    fit.down = FramePixelDown * k;
    fit.width = FrameShownWidth * k;
    fit.height = FrameShownHeight * k;
  } else {
    const int64_t w = outWidth, h = outHeight;
    // Rounded to nearest; the rounded side never passes the output's, and
    // is at least 1 since the exact one is above 1/2.
    if (w * AspectDown <= h * AspectAcross) {
      fit.width = outWidth;
      fit.height = static_cast<int>((2 * w * AspectDown + AspectAcross) / (2 * AspectAcross));
    } else {
      fit.height = outHeight;
      fit.width = static_cast<int>((2 * h * AspectAcross + AspectDown) / (2 * AspectDown));
    }
    fit.across = std::max(1, fit.width / FrameWidth);
    fit.down = std::max(1, fit.height / FrameHeight);
  }
  fit.x = (outWidth - fit.width) / 2;
  fit.y = (outHeight - fit.height) / 2;
  return fit;
}

void ScaleFrame(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                int pitchPixels, int outWidth, int outHeight) {
  if (out == nullptr || outWidth <= 0 || outHeight <= 0 || pitchPixels < outWidth) return;
  const FrameFit own = FitsOutput(fit, outWidth, outHeight) ? fit : FitFrame(outWidth, outHeight);
  const ptrdiff_t pitch = pitchPixels;
  PaintBorder(own, palette[FrameDark], out, pitch, outWidth, outHeight);
  if (own.width == 0 || own.height == 0) return;
  if (own.exact) {
    PaintExact(frame, palette, own, out, pitch, 0, FrameHeight - 1);
  } else {
    int firstOut = -1, lastOut = -1;
    PaintSharp(frame, palette, own, out, pitch, 0, FrameHeight - 1, firstOut, lastOut);
  }
}

bool ScaleFrameRows(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                    int pitchPixels, int outWidth, int outHeight, int firstRow, int lastRow, int& firstOut,
                    int& lastOut) {
  firstOut = lastOut = -1;
  if (out == nullptr || outWidth <= 0 || outHeight <= 0 || pitchPixels < outWidth) return false;
  if (!FitsOutput(fit, outWidth, outHeight) || fit.width == 0 || fit.height == 0) return false;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, FrameHeight - 1);
  if (firstRow > lastRow) return true;
  if (fit.exact) {
    PaintExact(frame, palette, fit, out, pitchPixels, firstRow, lastRow);
    firstOut = fit.y + firstRow * fit.down;
    lastOut = fit.y + (lastRow + 1) * fit.down - 1;
  } else {
    PaintSharp(frame, palette, fit, out, pitchPixels, firstRow, lastRow, firstOut, lastOut);
  }
  return true;
}
