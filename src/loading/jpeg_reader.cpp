// The JPEG reader: libjpeg-turbo reads the file through a source manager
// that hands it the GIF reader's 32 KB buffer block by block, and scales
// the picture down by its own DCT scaling (1/2, 1/4, 1/8) until it fits
// the store; rows come out as RGB, gray or CMYK and go to the row sink as
// grays. A progressive file is shown pass by pass: libjpeg's buffered-image
// mode gives the whole picture again after each scan. libjpeg's errors come
// back through error_exit by a long jump to the call that met them.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "loading/format_readers.h"
#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "loading/picture_store.h"
#include "shell/banner.h"

namespace {

// Note: a progressive file of more scans than this is taken as hostile (each
// scan costs a pass over the whole picture) and ends where the limit is met,
// as libjpeg-turbo's own tools advise for files from outside.
constexpr int ScanLimit = 500;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

struct JpegReaderState {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  bool created = false;        // cinfo holds a decompressor
  bool fileEnded = false;      // the source met the end of the file
  bool outOfMemory = false;    // the error was libjpeg's memory limit
  uint64_t bytesGiven = 0;     // bytes of the file handed to libjpeg
  std::string error;           // libjpeg's message for the last error
  std::vector<uint8_t> row;    // one scanline as libjpeg gives it
  std::vector<uint8_t> gray;   // the same in grays
  bool adobeInverted = false;  // CMYK stored inverted, as Adobe writes it
};

JpegReaderState Jpeg;

const JOCTET FakeEnd[2] = {0xFF, JPEG_EOI};

void CloseJpeg() {
  if (Jpeg.created) jpeg_destroy_decompress(&Jpeg.cinfo);
  Jpeg.created = false;
  Jpeg.row = {};
  Jpeg.gray = {};
}

// ---- libjpeg's managers --------------------------------------------------------

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  const uint8_t* at = nullptr;
  const uint32_t n = TakeFileRun(at, FileBufferSize);
  if (n == 0) {
    // The end of the file: an end marker stands in, as libjpeg's own file
    // source does, and the decoder finishes with what it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    Jpeg.fileEnded = true;
    cinfo->src->next_input_byte = FakeEnd;
    cinfo->src->bytes_in_buffer = sizeof FakeEnd;
    return TRUE;
  }
  Jpeg.bytesGiven += n;
  cinfo->src->next_input_byte = at;
  cinfo->src->bytes_in_buffer = n;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* const src = cinfo->src;
  size_t left = static_cast<size_t>(count);
  while (left > src->bytes_in_buffer) {
    left -= src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
    FillInputBuffer(cinfo);
    if (Jpeg.fileEnded) return;  // the stand-in end marker stays to be read
  }
  src->next_input_byte += left;
  src->bytes_in_buffer -= left;
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, message);
  Jpeg.error = message;
  const int code = cinfo->err->msg_code;
  Jpeg.outOfMemory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
  longjmp(Jpeg.err.jump, 1);
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr cinfo) {
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > ScanLimit) {
    Jpeg.error = "more than " + std::to_string(ScanLimit) + " scans";
    Jpeg.outOfMemory = false;
    longjmp(Jpeg.err.jump, 1);
  }
}

// ---- libjpeg's calls, each under the jump buffer: false when it gave up --------

bool JpegCreate() {
  if (setjmp(Jpeg.err.jump)) return false;
  jpeg_create_decompress(&Jpeg.cinfo);
  Jpeg.created = true;
  return true;
}

bool JpegReadHeader() {
  if (setjmp(Jpeg.err.jump)) return false;
  jpeg_read_header(&Jpeg.cinfo, TRUE);
  return true;
}

bool JpegCalcOutputDimensions(unsigned denominator) {
  if (setjmp(Jpeg.err.jump)) return false;
  Jpeg.cinfo.scale_num = 1;
  Jpeg.cinfo.scale_denom = denominator;
  jpeg_calc_output_dimensions(&Jpeg.cinfo);
  return true;
}

bool JpegStartDecompress() {
  if (setjmp(Jpeg.err.jump)) return false;
  jpeg_start_decompress(&Jpeg.cinfo);
  return true;
}

bool JpegReadScanline() {
  if (setjmp(Jpeg.err.jump)) return false;
  JSAMPROW rows[1] = {Jpeg.row.data()};
  return jpeg_read_scanlines(&Jpeg.cinfo, rows, 1) == 1;
}

// Input up to the start of the next scan (or the end), then an output pass
// for that scan, read in step with it; false when there is no new scan or
// libjpeg gave up.
bool JpegStartNextPass(int lastShown) {
  if (setjmp(Jpeg.err.jump)) return false;
  while (Jpeg.cinfo.input_scan_number <= lastShown && !jpeg_input_complete(&Jpeg.cinfo)) {
    if (jpeg_consume_input(&Jpeg.cinfo) == JPEG_SUSPENDED) break;
  }
  // The end came with no scan after the one shown: nothing more to show.
  if (Jpeg.cinfo.input_scan_number <= lastShown) return false;
  jpeg_start_output(&Jpeg.cinfo, Jpeg.cinfo.input_scan_number);
  return true;
}

bool JpegFinishOutput() {
  if (setjmp(Jpeg.err.jump)) return false;
  jpeg_finish_output(&Jpeg.cinfo);
  return true;
}

// ---- Rows --------------------------------------------------------------------------

// The scanline libjpeg gave, as grays.
const uint8_t* ScanlineGrays() {
  const jpeg_decompress_struct& c = Jpeg.cinfo;
  const uint32_t width = c.output_width;
  uint8_t* const gray = Jpeg.gray.data();
  const uint8_t* p = Jpeg.row.data();
  if (c.out_color_space == JCS_GRAYSCALE) return p;
  if (c.out_color_space != JCS_CMYK) {
    RgbToGray(p, width, 3, gray);
    return gray;
  }
  // Note: CMYK becomes RGB as red = (255 - C) x (255 - K) / 255 (rounded),
  // and likewise green from M and blue from Y; a file with Adobe's marker
  // stores all four inverted, as Photoshop writes them.
  for (uint32_t x = 0; x < width; ++x, p += 4) {
    uint32_t ink[4] = {p[0], p[1], p[2], p[3]};
    if (!Jpeg.adobeInverted)
      for (uint32_t& v : ink) v = 255 - v;
    const uint32_t k = ink[3];
    gray[x] = GrayOf((ink[0] * k + 127) / 255, (ink[1] * k + 127) / 255, (ink[2] * k + 127) / 255);
  }
  return gray;
}

uint64_t BytesConsumed() { return Jpeg.bytesGiven - (Jpeg.fileEnded ? 0 : Jpeg.cinfo.src->bytes_in_buffer); }

// Output rows in one iMCU row: the height of the blocks libjpeg decodes at once.
uint32_t RowsPerIMcu() {
  const jpeg_decompress_struct& c = Jpeg.cinfo;
#if JPEG_LIB_VERSION >= 70
  const int scaled = c.min_DCT_v_scaled_size;
#else
  const int scaled = c.min_DCT_scaled_size;
#endif
  return static_cast<uint32_t>(std::max(1, c.max_v_samp_factor * scaled));
}

// A file of one scan, row after row.
void ReadSequentialRows() {
  const uint32_t height = Jpeg.cinfo.output_height;
  // Note: where the file ends early libjpeg goes on with blocks of nothing;
  // the rows after the blocks decoded when the end was met (and the row of
  // blocks after them, which the smoothing of their colours reads) are
  // libjpeg's filler, not the picture, so they are not stored, as a GIF
  // cut short shows only what it holds.
  uint32_t endRow = height;
  while (Jpeg.cinfo.output_scanline < height) {
    const bool endedBefore = Jpeg.fileEnded;
    if (!JpegReadScanline()) return;
    const uint32_t line = Jpeg.cinfo.output_scanline - 1;
    if (!endedBefore && Jpeg.fileEnded) endRow = std::min(height, (line / RowsPerIMcu() + 2) * RowsPerIMcu());
    if (line >= endRow) return;
    GrayRows.BytesRead = BytesConsumed();
    if (!PutGrayRow(ScanlineGrays())) return;
  }
}

// A progressive file: an output pass per scan, each the whole picture.
void ReadProgressivePasses() {
  const uint32_t height = Jpeg.cinfo.output_height;
  int lastShown = 0;
  for (bool first = true;; first = false) {
    if (!JpegStartNextPass(lastShown)) return;
    lastShown = Jpeg.cinfo.output_scan_number;
    if (!first) StartGrayPass();
    while (Jpeg.cinfo.output_scanline < height) {
      if (!JpegReadScanline()) return;
      GrayRows.BytesRead = BytesConsumed();
      if (!PutGrayRow(ScanlineGrays())) return;
    }
    if (!JpegFinishOutput() || jpeg_input_complete(&Jpeg.cinfo)) return;
  }
}

[[noreturn]] void StopJpeg() {
  const bool memory = Jpeg.outOfMemory;
  const std::string reason = Jpeg.error;
  CloseJpeg();
  if (memory) StopForMemory();
  StopUndecodable(reason);
}

}  // namespace

void ResetJpegReader() {
  CloseJpeg();
  Jpeg.error.clear();
  Jpeg.fileEnded = false;
  Jpeg.outOfMemory = false;
  Jpeg.bytesGiven = 0;
}

bool JpegReaderIdle() { return !Jpeg.created; }

void LoadJpegPicture() {
  ResetJpegReader();
  jpeg_decompress_struct& c = Jpeg.cinfo;
  c.err = jpeg_std_error(&Jpeg.err.pub);
  Jpeg.err.pub.error_exit = ErrorExit;
  Jpeg.err.pub.output_message = OutputMessage;
  if (!JpegCreate()) StopJpeg();
  c.mem->max_memory_to_use = static_cast<long>(DecoderMemoryLimit);
  Jpeg.source = jpeg_source_mgr{};  // nothing of an earlier file left in it
  Jpeg.source.init_source = InitSource;
  Jpeg.source.fill_input_buffer = FillInputBuffer;
  Jpeg.source.skip_input_data = SkipInputData;
  Jpeg.source.resync_to_restart = jpeg_resync_to_restart;
  Jpeg.source.term_source = TermSource;
  c.src = &Jpeg.source;
  Jpeg.progress.progress_monitor = ProgressMonitor;
  c.progress = &Jpeg.progress;

  if (!JpegReadHeader()) StopJpeg();
  const uint32_t width = c.image_width, height = c.image_height;
  if (SizeRefused(width, height)) {
    CloseJpeg();
    StopForMemory();
  }
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE: c.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: c.out_color_space = JCS_CMYK; break;
    default: c.out_color_space = JCS_RGB; break;
  }
  Jpeg.adobeInverted = c.saw_Adobe_marker;
  const bool progressive = jpeg_has_multiple_scans(&c);
  c.buffered_image = progressive ? TRUE : FALSE;

  // Note: the smallest of libjpeg's own scalings that fits the store; past
  // 1/8 the rows of 1/8 are averaged in blocks besides, so the factor is
  // 8 times that.
  const uint32_t pages = PagesForPicture();
  uint32_t denominator = 0, blocks = 1;
  for (uint32_t d = 1; d <= 8 && denominator == 0; d *= 2) {
    if (!JpegCalcOutputDimensions(d)) StopJpeg();
    if (HeldWhole(c.output_width, c.output_height, pages)) denominator = d;
  }
  if (denominator == 0) {
    // The sizes at 1/8 are the last ones worked out.
    blocks = ReduceFactorToFit(c.output_width, c.output_height, pages);
    denominator = blocks == 0 ? 1 : 8;
    // Nothing fits at all: the store's own rule for the whole picture.
    if (blocks == 0 && !JpegCalcOutputDimensions(denominator)) StopJpeg();
    blocks = std::max(blocks, 1u);
  }
  if (!JpegStartDecompress()) StopJpeg();
  Jpeg.row.assign(size_t{c.output_width} * c.output_components, 0);
  Jpeg.gray.assign(c.output_width, 0);

  std::string kind = "JPEG";
  if (progressive) kind += " progressive";
  if (c.jpeg_color_space == JCS_GRAYSCALE) kind += " gray";
  if (c.out_color_space == JCS_CMYK) kind += " CMYK";
  OtherPicture.Kind = kind;
  OtherPicture.FileWidth = width;
  OtherPicture.FileHeight = height;
  OtherPicture.Factor = denominator * blocks;
  try {
    BeginOtherPicture(c.output_width, c.output_height, blocks, 256);
    if (progressive) {
      ReadProgressivePasses();
    } else {
      ReadSequentialRows();
    }
    FinishGrayRows();
  } catch (...) {
    CloseJpeg();
    throw;
  }
  CloseJpeg();
}
