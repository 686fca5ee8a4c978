// The band renderer against its plain form: every cell drawn sub-pixel by
// sub-pixel through PutPixel and Bar, one RandomBelow call per DITHER
// sub-pixel, as the renderer was first written. Both run on the same state
// (pages filled with noise, store, tones, matrices, generator, EdgeRef), and
// both pages, the generator, the renderer's fields, PixelIndex and the fill
// style must come out the same after every band, in each form the renderer
// takes on this processor (portable, SSE2, AVX2, AVX-512). Also DITHER's rule as the
// renderer evaluates it, for every tone and state.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "screens/headless/headless_screen.h"
#include "loading/picture_store.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "platform/platform.h"
#include "render/band_renderer.h"
#include "render/dither_rule.h"
#include "render/random_below.h"
#include "render/real6.h"
#include "render/render_path.h"
#include "render/status_line.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

namespace {

// ---- The plain renderer -----------------------------------------------------

constexpr int16_t Lit = 1;
constexpr int16_t Black = 0;

void PlainCells(const ThresholdMatrix* m, int16_t y, uint32_t& index, int16_t& x, uint8_t& tone) {
  const ViewState& v = View;
  const int32_t w = v.CellWidth, h = v.CellHeight;
  for (; x < v.RightLimit; ++index) {
    x = static_cast<int16_t>(x + w);
    tone = Tone.ToneTable[ReadGray(index)];
    const uint16_t t = tone;
    switch (v.DisplayMode) {
      case Sparse:
        if (t >= 128) PutPixel(x, y, Lit);
        break;
      case Normal:
        if (t >= 128) {
          SetFillStyle(SolidFill, Lit);
          Bar(x, y, x + w - 1, y + h - 1);
        }
        break;
      case Dither:
        for (int32_t i = 0; i < w; ++i)
          for (int32_t j = 0; j < h; ++j)
            if (t >= RandomBelow(static_cast<uint16_t>(266 - t))) PutPixel(x + i, y + j, Lit);
        break;
      case Pictogram: {
        const uint8_t below = Tone.ToneTable[ReadGray(index + static_cast<uint32_t>(v.PicWidth))];
        const int step = int{Renderer.EdgeRef} - int{below};
        if (step > 20 || step < -20) PutPixel(x, y, Lit);
        Renderer.EdgeRef = below;
        break;
      }
      default:
        if (m == nullptr) break;
        for (int32_t i = 0; i < w; ++i)
          for (int32_t j = 0; j < h; ++j)
            if (m->At(i, j) <= t) PutPixel(x + i, y + j, Lit);
        break;
    }
  }
}

void PlainDrawBand() {
  const ViewState& v = View;
  BandRendererState& r = Renderer;
  r.BandY = static_cast<int16_t>(int64_t{v.Band} * v.CellHeight);
  const int32_t row = int32_t{v.RowOffset} + v.Band;
  uint32_t index = static_cast<uint32_t>(v.PicWidth) * static_cast<uint32_t>(row) +
                   static_cast<uint32_t>(int32_t{v.ColOffset});
  Store.PixelIndex = index;
  SetFillStyle(SolidFill, Black);
  const int64_t bandBottom = int64_t{r.BandY} + v.CellHeight - 1;
  Bar(0, r.BandY, ScreenWidth - 1,
      static_cast<int>(std::clamp<int64_t>(bandBottom, INT32_MIN, INT32_MAX)));
  if (row >= v.RowsHeld || row < 0) return;
  if (v.CellWidth < 1 || v.CellWidth > 16 || v.CellHeight < 1 || v.CellHeight > 16) return;

  const ThresholdMatrix* m = nullptr;
  switch (v.DisplayMode) {
    case Halftone: m = &Matrices.HalftoneMatrix; break;
    case OldHt: m = &Matrices.OldHtMatrix; break;
    case RandomHt: m = &Matrices.RandomHtMatrix; break;
    case Slanted: m = &Matrices.SlantedMatrix; break;
    default: break;
  }
  int16_t x = -1;
  uint8_t tone = r.Tone;
  PlainCells(m, r.BandY, index, x, tone);
  r.CellX = x;
  r.Tone = tone;
  Store.PixelIndex = index;
}

// ---- What a band leaves behind ----------------------------------------------

struct Outcome {
  std::vector<uint8_t> pages;
  uint32_t randomState = 0;
  uint32_t pixelIndex = 0;
  BandRendererState renderer;
  int16_t fillPattern = 0, fillColour = 0;
};

// Without the pages when withPages is false (the generator and fields only).
Outcome Capture(bool withPages = true) {
  Outcome o;
  const uint8_t* bytes = &Surface.pages[0][0][0];
  if (withPages) o.pages.assign(bytes, bytes + sizeof Surface.pages);
  o.randomState = Random.RandomState;
  o.pixelIndex = Store.PixelIndex;
  o.renderer = Renderer;
  o.fillPattern = Surface.fillPattern;
  o.fillColour = Surface.fillColour;
  return o;
}

void Restore(const Outcome& o) {
  std::memcpy(&Surface.pages[0][0][0], o.pages.data(), sizeof Surface.pages);
  Random.RandomState = o.randomState;
  Store.PixelIndex = o.pixelIndex;
  Renderer = o.renderer;
  Surface.fillPattern = o.fillPattern;
  Surface.fillColour = o.fillColour;
}

// Empty when equal; otherwise every field that differs, and for the pages the
// first differing byte and how many differ.
std::string Differences(const Outcome& have, const Outcome& want) {
  std::ostringstream out;
  auto field = [&out](const char* name, int64_t h, int64_t w) {
    if (h != w) out << name << ": have " << h << ", want " << w << "; ";
  };
  field("RandomState", have.randomState, want.randomState);
  field("PixelIndex", have.pixelIndex, want.pixelIndex);
  field("BandY", have.renderer.BandY, want.renderer.BandY);
  field("CellX", have.renderer.CellX, want.renderer.CellX);
  field("EdgeRef", have.renderer.EdgeRef, want.renderer.EdgeRef);
  field("Tone", have.renderer.Tone, want.renderer.Tone);
  field("fill pattern", have.fillPattern, want.fillPattern);
  field("fill colour", have.fillColour, want.fillColour);
  if (have.pages == want.pages) return out.str();
  size_t first = have.pages.size(), count = 0;
  for (size_t i = 0; i < have.pages.size(); ++i) {
    if (have.pages[i] == want.pages[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count > 0) {
    const size_t pageBytes = size_t{ScreenHeight} * PageRowBytes;
    out << count << " page bytes differ, the first on page " << first / pageBytes << " row "
        << first % pageBytes / PageRowBytes << " at x " << first % PageRowBytes * 8 << ": have 0x"
        << std::hex << int{have.pages[first]} << ", want 0x" << int{want.pages[first]} << std::dec;
  }
  return out.str();
}

// ---- The set-up ---------------------------------------------------------------

// Noise on both pages, so that a pixel a band must leave alone shows when it
// is touched, and one it must clear shows when it is not.
void ScramblePages(uint32_t seed) {
  for (auto& page : Surface.pages)
    for (auto& row : page)
      for (uint8_t& byte : row) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
      }
}

// A gradient with noise, so neighbouring cells differ by a little or a lot:
// PICTOGRAM finds edges and non-edges, every tone occurs. Every byte of every
// page is written, the spare rows after the held ones too. With lightColumn
// the picture is black but for that column, which is white.
void FillPicture(int32_t width, int32_t height, int32_t lightColumn) {
  View.PicWidth = width;
  View.PicHeight = height;
  SizePictureStore();
  uint32_t noise = 2463534242u;
  for (int32_t page = 0; page <= Store.LastPage; ++page)
    for (int32_t b = 0; b < PageSize; ++b) {
      const uint32_t i = static_cast<uint32_t>(page * PageSize + b);
      const uint32_t x = i % static_cast<uint32_t>(width), y = i / static_cast<uint32_t>(width);
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const uint32_t jitter = (noise & 7) == 0 ? noise >> 24 : (noise >> 27);
      uint8_t gray = static_cast<uint8_t>(x * 5 + y * 3 + jitter);
      if (lightColumn >= 0) gray = x == static_cast<uint32_t>(lightColumn) ? 255 : 0;
      Store.PageTable[page][b] = gray;
    }
}

// Any order of tones, so nothing may count on the curve rising.
void ShuffledToneTable(uint32_t seed) {
  for (int g = 0; g < 256; ++g) Tone.ToneTable[g] = static_cast<uint8_t>(g);
  for (int g = 255; g > 0; --g) {
    seed = seed * 1103515245u + 12345u;
    std::swap(Tone.ToneTable[g], Tone.ToneTable[(seed >> 16) % static_cast<uint32_t>(g + 1)]);
  }
}

// Entries 0..300: 0 lights at every tone, 256 and above at none.
void ScrambledMatrices(uint32_t seed) {
  for (ThresholdMatrix* m : {&Matrices.HalftoneMatrix, &Matrices.OldHtMatrix,
                             &Matrices.RandomHtMatrix, &Matrices.SlantedMatrix})
    for (uint16_t& e : m->entries) {
      seed = seed * 1103515245u + 12345u;
      e = static_cast<uint16_t>((seed >> 16) % 301);
    }
}

// Every form of the renderer this processor runs. Note: the forms it
// lacks cannot be compared here; the test says which ran and which did
// not (once), so that a pass on a machine without AVX-512 is not read as
// AVX-512's.
std::vector<RenderPath> PathsThatRun() {
  static bool said = false;
  std::vector<RenderPath> paths;
  std::string ran, lacked;
  for (RenderPath path : {RenderPath::Portable, RenderPath::Sse2, RenderPath::Avx2, RenderPath::Avx512}) {
    std::string& list = RenderPathRuns(path) ? ran : lacked;
    list += std::string(list.empty() ? "" : ", ") + RenderPathName(path);
    if (RenderPathRuns(path)) paths.push_back(path);
  }
  if (!said) {
    std::printf("renderer forms compared: %s; not on this processor: %s\n", ran.c_str(),
                lacked.empty() ? "none" : lacked.c_str());
    said = true;
  }
  return paths;
}

constexpr uint8_t UnknownMode = 8;
constexpr uint8_t AllModes[] = {Sparse,  Normal,  Dither,    Halftone, OldHt,
                                RandomHt, Slanted, Pictogram, UnknownMode};

struct RenderCase {
  const char* name;
  int32_t picWidth = 97, picHeight = 61;  // odd, narrower than the screen
  int32_t lightColumn = -1;               // the one white column of a black picture
  int32_t w = 3, h = 2;
  int16_t colOffset = 0, rowOffset = 0;
  bool statusShown = true;
  int16_t brightness = 144;
  int64_t contrastNum = 121, contrastDen = 100;
  bool inverse = false;
  bool shuffledTones = false;
  bool scrambledMatrices = false;
  int16_t page = 0;             // the active page
  int16_t switchAtBand = -100;  // from this band on another mode and brightness
  int16_t firstBand = 0;        // bands firstBand .. LastBand are drawn
  int16_t lastBand = INT16_MIN; // INT16_MIN: LastBand as RefreshStatusLine sets it
  int32_t rowsHeld = -1;        // -1: as the store holds them
  int16_t rightLimit = INT16_MIN;  // INT16_MIN: as RefreshStatusLine sets it
  bool viewport = false;        // drawing moved and clipped by a viewport
};

// The mode a case switches to, never the one it comes from.
uint8_t OtherMode(uint8_t mode) { return static_cast<uint8_t>((mode + 5) % 9); }

// Everything a redraw from the top sets up, and the generator and EdgeRef at
// points of their own; the renderer drawing in the given form.
void SetUpCase(const RenderCase& c, uint8_t mode, RenderPath path) {
  ResetAllState();
  ASSERT_TRUE(ChooseRenderPath(path));
  ResetHeadlessScreen({}, TestOutputDir(), /*echo=*/false, /*trace=*/false);
  InitGraph();
  FillPicture(c.picWidth, c.picHeight, c.lightColumn);
  if (c.rowsHeld >= 0) View.RowsHeld = c.rowsHeld;
  View.CellWidth = c.w;
  View.CellHeight = c.h;
  View.DisplayMode = mode;
  View.ColOffset = c.colOffset;
  View.RowOffset = c.rowOffset;
  View.StatusShown = c.statusShown;
  View.Brightness = c.brightness;
  View.Contrast = Real6Nearest(c.contrastNum, c.contrastDen);
  View.Inverse = c.inverse;
  if (c.shuffledTones) {
    ShuffledToneTable(static_cast<uint32_t>(c.w * 31 + c.h));
  } else {
    BuildToneTable();
  }
  Random.RandomState = 0x9E3779B9u;
  View.CellLevels = static_cast<int16_t>(c.w * c.h + 1);
  View.MatricesStale = true;
  if (c.w >= 1 && c.w <= 16 && c.h >= 1 && c.h <= 16) BuildMatrices();
  if (c.scrambledMatrices) ScrambledMatrices(static_cast<uint32_t>(c.w * 17 + c.h));
  RefreshStatusLine();
  if (c.rightLimit != INT16_MIN) View.RightLimit = c.rightLimit;
  if (c.lastBand != INT16_MIN) View.LastBand = c.lastBand;
  if (c.viewport) SetViewPort(5, 3, 690, 301, true);
  SetActivePage(c.page);
  ScramblePages(static_cast<uint32_t>(c.w * 1000 + c.h * 10 + mode));
  Renderer.EdgeRef = 77;
  Renderer.Tone = 201;
}

// What a key pressed between bands changes: the mode (RANDOM-HT shuffles its
// matrix afresh, as its key does) and the tone table.
void SwitchMode(const RenderCase& c, uint8_t mode) {
  View.DisplayMode = OtherMode(mode);
  if (View.DisplayMode == RandomHt && c.w <= 16 && c.h <= 16) {
    View.MatricesStale = true;
    BuildMatrices();
  }
  View.Brightness = static_cast<int16_t>(c.brightness - 40);
  if (!c.shuffledTones) BuildToneTable();
}

// The case drawn band by band, each band by both renderers from the same
// state; fails at the first band where they differ.
void ExpectSameBands(const RenderCase& c, uint8_t mode, RenderPath path) {
  SetUpCase(c, mode, path);
  for (View.Band = c.firstBand; View.Band <= View.LastBand; ++View.Band) {
    if (View.Band == c.switchAtBand) SwitchMode(c, mode);
    const Outcome before = Capture();
    DrawBand();
    const Outcome fast = Capture();
    Restore(before);
    PlainDrawBand();
    const std::string differences = Differences(fast, Capture());
    ASSERT_EQ(differences, "") << c.name << ", " << ModeName(View.DisplayMode) << ", "
                               << RenderPathName(path) << ", band " << View.Band;
  }
}

// DITHER's sub-pixel rule as the renderer evaluates it, against the plain
// t >= (state >> 16) mod (266 - t), for every tone and every high half of a
// state (the low half, which the rule ignores, varied too).
TEST(BandRendererModel, DitherRuleIsThePlainRuleForEveryToneAndState) {
  for (uint32_t t = 0; t < 256; ++t) {
    uint32_t wrong = 0, first = 0;
    for (uint32_t high = 0; high < 65536; ++high) {
      const uint32_t state = high << 16 | ((high * 40503u) & 0xFFFF);
      const bool plain = t >= high % (DitherSpan - t);
      if (DitherLit(DitherRules[t], state) != plain && wrong++ == 0) first = high;
    }
    EXPECT_EQ(wrong, 0u) << "tone " << t << ": " << wrong << " high halves wrong, the first "
                         << first;
  }
}

TEST(BandRendererModel, EveryModeMatchesThePlainRendererBandByBand) {
  const RenderCase cases[] = {
      {.name = "3x2 narrow picture"},
      {.name = "1x1 wider than the screen, scrolled right", .picWidth = 731, .picHeight = 40,
       .w = 1, .h = 1, .colOffset = 5},
      {.name = "1x1 status hidden, the last band on row 348", .picWidth = 100, .picHeight = 400,
       .w = 1, .h = 1, .statusShown = false, .firstBand = 330},
      {.name = "7x3 cells clipped at the right, the 103rd off screen", .picWidth = 731,
       .picHeight = 30, .w = 7, .h = 3},
      {.name = "7x3 the one light cell past the screen's edge", .picWidth = 731, .picHeight = 9,
       .lightColumn = 102, .w = 7, .h = 3},
      {.name = "13x5 scrolled both ways", .picWidth = 801, .picHeight = 90, .w = 13, .h = 5,
       .colOffset = 17, .rowOffset = 9},
      {.name = "16x16", .picWidth = 50, .picHeight = 30, .w = 16, .h = 16},
      {.name = "11x1 status hidden", .picWidth = 733, .picHeight = 400, .w = 11, .h = 1,
       .statusShown = false, .firstBand = 300},
      {.name = "5x9 rows above the picture", .w = 5, .h = 9, .rowOffset = -3},
      {.name = "4x3 held rows above the screen", .w = 4, .h = 3, .rowOffset = 8, .firstBand = -8},
      {.name = "6x4 brighter, more contrast, inverse", .picWidth = 151, .w = 6, .h = 4,
       .brightness = 40, .contrastNum = 5, .contrastDen = 2, .inverse = true},
      {.name = "2x5 darker, less contrast", .w = 2, .h = 5, .brightness = 248, .contrastNum = 1,
       .contrastDen = 5},
      {.name = "3x2 the store holds the first 23 rows", .rowsHeld = 23},
      {.name = "1x1 the store holds the first 9 rows, scrolled", .picWidth = 331, .w = 1, .h = 1,
       .colOffset = 3, .rowOffset = 4, .rowsHeld = 9},
      {.name = "16x16 scrolled right, inverse", .picWidth = 101, .w = 16, .h = 16, .colOffset = 7,
       .inverse = true},
      {.name = "4x4 tones in no order", .w = 4, .h = 4, .shuffledTones = true},
      {.name = "1x3 tones in no order", .w = 1, .h = 3, .shuffledTones = true},
      {.name = "6x5 matrix entries 0 to 300", .w = 6, .h = 5, .scrambledMatrices = true},
      {.name = "1x2 matrix entries 0 to 300", .w = 1, .h = 2, .scrambledMatrices = true},
      {.name = "2x7 on page 1", .w = 2, .h = 7, .page = 1},
      {.name = "3x2 another mode from band 5", .switchAtBand = 5},
      {.name = "1x1 another mode from band 40", .picWidth = 333, .w = 1, .h = 1,
       .switchAtBand = 40, .lastBand = 80},
      {.name = "9x2 another mode from band 3 on page 1", .w = 9, .h = 2, .page = 1,
       .switchAtBand = 3},
      {.name = "1x1 stale RightLimit reads past the row", .picWidth = 4, .picHeight = 60, .w = 1,
       .h = 1, .rowOffset = 50, .rightLimit = 719},
      {.name = "3x1 RightLimit far past the screen", .picWidth = 64, .picHeight = 60, .w = 3,
       .h = 1, .lastBand = 3, .rightLimit = 4000},
      {.name = "1x1 the row below runs past the last page", .picWidth = 20, .picHeight = 11,
       .w = 1, .h = 1, .rowsHeld = 12},
      {.name = "3x2 the row below runs past the last page", .picWidth = 20, .picHeight = 11,
       .w = 3, .h = 2, .rowsHeld = 12},
      {.name = "1x1 the index wraps at 2^32", .picWidth = INT32_MAX, .picHeight = 1, .w = 1,
       .h = 1, .lastBand = 2, .rowsHeld = 3, .rightLimit = 5},
      {.name = "8x2 no cells", .w = 8, .h = 2, .rightLimit = -1},
      {.name = "8x2 one cell", .w = 8, .h = 2, .rightLimit = 0},
      {.name = "17x2 cells too wide", .w = 17, .h = 2, .lastBand = 3},
      {.name = "5x3 viewport moved and clipping", .picWidth = 301, .w = 5, .h = 3,
       .viewport = true},
      {.name = "1x1 viewport moved and clipping", .picWidth = 731, .w = 1, .h = 1,
       .viewport = true},
  };
  for (RenderPath path : PathsThatRun())
    for (const RenderCase& c : cases)
      for (uint8_t mode : AllModes) ExpectSameBands(c, mode, path);
}

// The tones at the ends of what the keys reach (Brightness 0 and 248,
// Contrast about 0.09 and 9.9, Inverse off and on) and the defaults, in every mode at cell sizes from 1 x 1 to 16 x 16, on a picture
// of odd width scrolled right by an odd number of columns, part of it held.
TEST(BandRendererModel, TheTonesTheKeysReachMatchThePlainRenderer) {
  struct ToneSetting {
    int16_t brightness;
    int64_t contrastNum, contrastDen;
  };
  const ToneSetting tones[] = {{144, 121, 100}, {0, 99, 10}, {248, 99, 10}, {0, 1, 11}, {248, 1, 11}, {8, 3, 2}};
  const int32_t sizes[][2] = {{1, 1}, {3, 2}, {16, 16}, {5, 3}, {1, 7}, {9, 1}};
  for (RenderPath path : PathsThatRun())
    for (const ToneSetting& t : tones)
      for (bool inverse : {false, true})
        for (const auto& size : sizes)
          for (uint8_t mode : AllModes) {
            const RenderCase c{.name = "tone", .picWidth = 247, .picHeight = 9, .w = size[0],
                               .h = size[1], .colOffset = 5, .brightness = t.brightness,
                               .contrastNum = t.contrastNum, .contrastDen = t.contrastDen,
                               .inverse = inverse, .rowsHeld = 7};
            SCOPED_TRACE("brightness " + std::to_string(t.brightness) + ", contrast " +
                         std::to_string(t.contrastNum) + "/" + std::to_string(t.contrastDen) +
                         (inverse ? ", inverse" : "") + ", " + std::to_string(size[0]) + "x" +
                         std::to_string(size[1]));
            ExpectSameBands(c, mode, path);
          }
}

// Whole redraws of every mode at every cell size, 1..16 across and down, on
// a picture of odd size; then every cell width on a picture wider than the
// screen. The pages are compared at the end, the generator, the renderer's
// fields and PixelIndex after every band.
TEST(BandRendererModel, EveryCellSizeMatchesThePlainRendererOverARedraw) {
  struct Sweep {
    int32_t picWidth, picHeight;
    std::vector<int32_t> heights;
  };
  const Sweep sweeps[] = {
      {19, 13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {731, 5, {1, 2, 5}},
  };
  for (RenderPath path : PathsThatRun())
  for (const Sweep& s : sweeps)
    for (uint8_t mode : AllModes)
      for (int32_t w = 1; w <= 16; ++w)
        for (int32_t h : s.heights) {
          RenderCase c{.name = "sweep", .picWidth = s.picWidth, .picHeight = s.picHeight,
                       .w = w, .h = h, .colOffset = 1};
          std::vector<Outcome> bands;
          SetUpCase(c, mode, path);
          const Outcome start = Capture();
          for (View.Band = 0; View.Band <= View.LastBand; ++View.Band) {
            DrawBand();
            bands.push_back(Capture(View.Band == View.LastBand));
          }
          Restore(start);
          for (View.Band = 0; View.Band <= View.LastBand; ++View.Band) {
            PlainDrawBand();
            const Outcome& fast = bands[static_cast<size_t>(View.Band)];
            const std::string differences = Differences(fast, Capture(View.Band == View.LastBand));
            ASSERT_EQ(differences, "") << ModeName(mode) << " " << w << "x" << h << " on "
                                       << s.picWidth << "x" << s.picHeight << ", "
                                       << RenderPathName(path) << ", band " << View.Band;
          }
        }
}

}  // namespace
