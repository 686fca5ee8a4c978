// The row sink of the other formats: whole gray rows of the picture as the
// library decodes it, top row first, reduced by averaging blocks of
// Factor x Factor pixels, go into the store row by row with the live
// preview, a progress mark at the bytes read so far and a look at the
// keyboard (ESC stops loading), as the GIF decoder's sink does per row.
// A progressive picture sends its rows again in every pass; an interlaced
// one sends scattered rows, summed per store pixel until all have come. A
// picture whose file says it stands otherwise (its EXIF orientation) is
// turned upright on the way: each reduced row goes where it belongs in the
// store, a row mirrored or not, or a column for a quarter turn.
#pragma once

#include <cstdint>
#include <vector>

struct GrayRowsState {
  uint32_t SourceWidth = 0;      // pixels in a row handed in
  uint32_t SourceHeight = 0;     // rows of the picture handed in
  uint32_t Factor = 1;           // source pixels per store pixel, across and down
  uint8_t Orientation = 1;       // how the file's rows stand to the upright store (1 to 8)
  uint32_t RowWidth = 0;         // pixels of a reduced row: SourceWidth reduced by Factor
  uint32_t RowCount = 0;         // reduced rows: SourceHeight reduced by Factor
  uint32_t SourceRow = 0;        // rows handed in during this pass
  uint32_t BlockRows = 0;        // of them summed into Sums, not yet stored
  uint32_t Pass = 0;             // passes begun before this one
  bool Stopped = false;          // ESC: nothing more is stored
  uint64_t BytesRead = 0;        // how far the reader is in the file
  std::vector<uint64_t> Sums;    // per reduced column; scattered: per store pixel
  std::vector<uint32_t> Counts;  // scattered: source pixels summed per store pixel
  std::vector<uint8_t> Row;      // one reduced row of grays
  std::vector<uint8_t> Line;     // the same reversed, for a mirrored row or column
  std::vector<uint8_t> Black;    // a source row of zeros, for rows with no data
};

extern GrayRowsState GrayRows;

void ResetGrayRows();
// A picture of sourceWidth x sourceHeight pixels into a store of PicWidth x
// PicHeight (both already reduced by factor, and turned upright by the
// orientation: their sides swapped for 5 to 8); the loading screen is up.
void StartGrayRows(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t factor, uint8_t orientation);
// Where pixel (x, y) of a picture of width x height stands once the
// orientation has turned it upright. Pure.
void UprightPoint(uint8_t orientation, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t& toX,
                  uint32_t& toY);
// The next row of the pass (SourceWidth grays). False once ESC was pressed.
bool PutGrayRow(const uint8_t* grays);
// A row the pass has no data for: stored as black.
bool PutBlackRow();
// A part block left when the rows stopped coming (a file cut short): its
// rows averaged and stored.
void FinishGrayRows();
// A later pass of a progressive picture: rows come again from the top, and
// each is shown afresh.
void StartGrayPass();
// Interlaced: count pixels of source row y, the first at column x0 and the
// others xStep apart. False once ESC was pressed.
bool PutScatteredRow(uint32_t y, uint32_t x0, uint32_t xStep, const uint8_t* grays, uint32_t count);

// Grays of count pixels of 8-bit colour (3 or 4 bytes a pixel, red first),
// gray = (red + green + blue) div 3, as a palette colour becomes gray.
void RgbToGray(const uint8_t* rgb, uint32_t count, uint32_t bytesPerPixel, uint8_t* grays);
inline uint8_t GrayOf(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((red + green + blue) / 3);
}
