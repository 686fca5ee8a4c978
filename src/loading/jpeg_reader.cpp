// The JPEG reader: libjpeg-turbo reads the file through a source manager
// that hands it the GIF reader's 32 KB buffer block by block (seeking over
// the markers it skips), and scales the picture down by its own DCT
// scaling (1/2, 1/4, 1/8) until it fits the store; rows come out as RGB,
// gray or CMYK and go to the row sink as grays, turned upright as the
// first APP1 "Exif" segment says. A progressive file is shown pass by
// pass: libjpeg's buffered-image mode gives the whole picture again after
// each scan. Its memory, the blocks it decodes and the markers it skips are
// bounded by the file's size. libjpeg's errors, and ESC while it reads,
// come back by a long jump to the call that met them.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "loading/decode_bounds.h"
#include "loading/exif_orientation.h"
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

// libjpeg's own memory methods, which the counting ones hand on to.
struct JpegMemoryMethods {
  decltype(jpeg_memory_mgr::alloc_small) allocSmall = nullptr;
  decltype(jpeg_memory_mgr::alloc_large) allocLarge = nullptr;
  decltype(jpeg_memory_mgr::alloc_sarray) allocSarray = nullptr;
  decltype(jpeg_memory_mgr::alloc_barray) allocBarray = nullptr;
  decltype(jpeg_memory_mgr::request_virt_sarray) requestVirtSarray = nullptr;
  decltype(jpeg_memory_mgr::request_virt_barray) requestVirtBarray = nullptr;
  decltype(jpeg_memory_mgr::realize_virt_arrays) realizeVirtArrays = nullptr;
};

struct JpegReaderState {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  JpegMemoryMethods memory{};
  bool created = false;        // cinfo holds a decompressor
  bool fileEnded = false;      // the source met the end of the file
  bool outOfMemory = false;    // the error was libjpeg's memory limit (or the work limit)
  bool workExceeded = false;   // the blocks decoded passed DecodeWorkLimit
  bool inHeader = false;       // jpeg_read_header is reading: up to the first scan
  std::string error;           // libjpeg's message for the last error
  std::vector<uint8_t> row;    // one scanline as libjpeg gives it
  std::vector<uint8_t> gray;   // the same in grays
  bool adobeInverted = false;  // CMYK stored inverted, as Adobe writes it
  bool exifSeen = false;       // the first APP1 "Exif" segment was read
  std::vector<uint8_t> exif;   // ... its payload, at most 65533 bytes
  uint64_t memoryBudget = 0;   // DecoderMemoryBudget of the file
  uint64_t workLimit = 0;      // DecodeWorkLimit of the file
  uint64_t virtualBytes = 0;   // whole-image arrays asked for, not yet made
  int scansCounted = 0;        // scans whose blocks DecodeBounds counts
};

JpegReaderState Jpeg;

const JOCTET FakeEnd[2] = {0xFF, JPEG_EOI};

void CloseJpeg() {
  if (Jpeg.created) jpeg_destroy_decompress(&Jpeg.cinfo);
  Jpeg.created = false;
  Jpeg.row = {};
  Jpeg.gray = {};
  Jpeg.exif = {};
}

// Back to the jump buffer of the libjpeg call under way, Jpeg.error set, as
// libjpeg's own errors come: for the reader's own errors and ESC.
// Note: nothing with a destructor may stand between the call and here.
[[noreturn]] void JumpBack(bool memory) {
  Jpeg.outOfMemory = memory;
  longjmp(Jpeg.err.jump, 1);
}

[[noreturn]] void FailInsideLibjpeg(const char* reason, bool memory) {
  Jpeg.error = reason;
  JumpBack(memory);
}

// ---- libjpeg's managers --------------------------------------------------------

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  const uint8_t* at = nullptr;
  const uint32_t n = TakeSourceRun(at, FileBufferSize);
  // ESC, looked for while libjpeg reads: decoding ends with what is stored.
  if (LoadStopped()) FailInsideLibjpeg("stopped", false);
  if (n == 0) {
    // The end of the file: an end marker stands in, as libjpeg's own file
    // source does, and the decoder finishes with what it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    Jpeg.fileEnded = true;
    cinfo->src->next_input_byte = FakeEnd;
    cinfo->src->bytes_in_buffer = sizeof FakeEnd;
    return TRUE;
  }
  // Note: the markers before the first scan (and the bytes libjpeg passes
  // over between them) count against SkippedBytesLimit, so a header of
  // hundreds of megabytes, read before the keyboard is looked at, makes the
  // file broken instead of keeping the load busy.
  if (Jpeg.inHeader && !CountSkippedBytes(n)) FailInsideLibjpeg("more than 256 MB before the first scan", false);
  cinfo->src->next_input_byte = at;
  cinfo->src->bytes_in_buffer = n;
  return TRUE;
}

// Note: libjpeg skips a marker it has no use for by its length; what lies
// past the bytes it holds is sought over, not read, and every skipped byte
// counts against SkippedBytesLimit.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* const src = cinfo->src;
  const size_t skip = static_cast<size_t>(count);
  // Before the first scan the bytes handed to libjpeg are counted already.
  const uint64_t counted = !Jpeg.inHeader ? skip : skip > src->bytes_in_buffer ? skip - src->bytes_in_buffer : 0;
  if (!CountSkippedBytes(counted)) FailInsideLibjpeg("more than 256 MB of markers skipped", false);
  if (skip <= src->bytes_in_buffer) {
    src->next_input_byte += skip;
    src->bytes_in_buffer -= skip;
    return;
  }
  if (Jpeg.fileEnded) {
    // The stand-in end marker stays to be read.
    src->next_input_byte = FakeEnd;
    src->bytes_in_buffer = sizeof FakeEnd;
    return;
  }
  SeekFile(FileOffset() - src->bytes_in_buffer + skip);
  src->bytes_in_buffer = 0;
}

// The next byte of the marker being read, as libjpeg's own marker readers
// take it (this source never suspends).
uint8_t MarkerByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* const src = cinfo->src;
  if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// An APP1 segment: the first that begins "Exif\0\0" before the first scan
// is kept for its orientation; every other is skipped by its length (XMP,
// and a second Exif segment, which phones never write).
boolean ReadApp1(j_decompress_ptr cinfo) {
  uint32_t length = uint32_t{MarkerByte(cinfo)} << 8;
  length |= MarkerByte(cinfo);
  uint32_t left = length > 2 ? length - 2 : 0;
  if (!Jpeg.exifSeen && Jpeg.inHeader) {
    static const uint8_t header[6] = {'E', 'x', 'i', 'f', 0, 0};
    uint32_t matched = 0;
    while (left > 0 && matched < sizeof header && !Jpeg.fileEnded) {
      const uint8_t byte = MarkerByte(cinfo);
      --left;
      if (byte != header[matched]) break;
      ++matched;
    }
    if (matched == sizeof header) {
      Jpeg.exifSeen = true;
      Jpeg.exif.assign(header, header + sizeof header);
      jpeg_source_mgr* const src = cinfo->src;
      while (left > 0 && !Jpeg.fileEnded) {
        if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
        if (Jpeg.fileEnded) break;
        const size_t n = std::min<size_t>(left, src->bytes_in_buffer);
        Jpeg.exif.insert(Jpeg.exif.end(), src->next_input_byte, src->next_input_byte + n);
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
        left -= static_cast<uint32_t>(n);
      }
    }
  }
  if (left > 0) (*cinfo->src->skip_input_data)(cinfo, static_cast<long>(left));
  return TRUE;
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, message);
  const int code = cinfo->err->msg_code;
  FailInsideLibjpeg(message, code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE);
}

void OutputMessage(j_common_ptr) {}

// ---- Work and memory, counted as libjpeg goes ----------------------------------

uint64_t ComponentBlocks(const jpeg_component_info& component) {
  return uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// Adds blocks to the work done; past the file's limit the load ends with
// the memory message, as a picture too large to decode at all does.
void CountBlocks(uint64_t blocks) {
  DecodeBounds.blocks += blocks;
  if (DecodeBounds.blocks <= Jpeg.workLimit) return;
  Jpeg.workExceeded = true;
  Jpeg.error = "more than " + std::to_string(Jpeg.workLimit) + " blocks to decode";
  JumpBack(true);
}

// The blocks of each scan libjpeg has begun since the last count: a scan
// decodes the blocks of the components it holds.
void CountScans(j_decompress_ptr c) {
  while (Jpeg.scansCounted < c->input_scan_number) {
    ++Jpeg.scansCounted;
    DecodeBounds.scans = static_cast<uint32_t>(Jpeg.scansCounted);
    uint64_t blocks = 0;
    for (int i = 0; i < c->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
      if (c->cur_comp_info[i] != nullptr) blocks += ComponentBlocks(*c->cur_comp_info[i]);
    CountBlocks(blocks);
  }
}

// Every block of the picture: what an output pass turns into rows.
uint64_t PictureBlocks(const jpeg_decompress_struct& c) {
  uint64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i) blocks += ComponentBlocks(c.comp_info[i]);
  return blocks;
}

void ProgressMonitor(j_common_ptr cinfo) {
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > ScanLimit) {
    Jpeg.error = "more than " + std::to_string(ScanLimit) + " scans";
    JumpBack(false);
  }
  CountScans(d);
}

// What libjpeg asks of the heap, looked at before it is taken: past the
// file's budget it is libjpeg's own out-of-memory error, and nothing is
// taken; else it is counted.
void Asked(j_common_ptr cinfo, uint64_t bytes) {
  if (bytes > Jpeg.memoryBudget - std::min(Jpeg.memoryBudget, DecodeBounds.bytesAsked))
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  DecodeBounds.bytesAsked += bytes;
}

void* CountedSmall(j_common_ptr cinfo, int pool, size_t size) {
  Asked(cinfo, size);
  return Jpeg.memory.allocSmall(cinfo, pool, size);
}

void* CountedLarge(j_common_ptr cinfo, int pool, size_t size) {
  Asked(cinfo, size);
  return Jpeg.memory.allocLarge(cinfo, pool, size);
}

JSAMPARRAY CountedSarray(j_common_ptr cinfo, int pool, JDIMENSION samplesPerRow, JDIMENSION rows) {
  Asked(cinfo, uint64_t{samplesPerRow} * rows * sizeof(JSAMPLE) + uint64_t{rows} * sizeof(JSAMPROW));
  return Jpeg.memory.allocSarray(cinfo, pool, samplesPerRow, rows);
}

JBLOCKARRAY CountedBarray(j_common_ptr cinfo, int pool, JDIMENSION blocksPerRow, JDIMENSION rows) {
  Asked(cinfo, uint64_t{blocksPerRow} * rows * sizeof(JBLOCK) + uint64_t{rows} * sizeof(JBLOCKROW));
  return Jpeg.memory.allocBarray(cinfo, pool, blocksPerRow, rows);
}

jvirt_sarray_ptr CountedVirtualSarray(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION samplesPerRow,
                                      JDIMENSION rows, JDIMENSION maxAccess) {
  Jpeg.virtualBytes += uint64_t{samplesPerRow} * rows * sizeof(JSAMPLE);
  return Jpeg.memory.requestVirtSarray(cinfo, pool, preZero, samplesPerRow, rows, maxAccess);
}

jvirt_barray_ptr CountedVirtualBarray(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                      JDIMENSION rows, JDIMENSION maxAccess) {
  Jpeg.virtualBytes += uint64_t{blocksPerRow} * rows * sizeof(JBLOCK);
  return Jpeg.memory.requestVirtBarray(cinfo, pool, preZero, blocksPerRow, rows, maxAccess);
}

// Note: the whole-image arrays (a progressive file's coefficients) are what
// a small file can make libjpeg ask hundreds of megabytes for; they are
// counted whole before libjpeg makes them, and refused past the budget.
void CountedRealize(j_common_ptr cinfo) {
  const uint64_t bytes = Jpeg.virtualBytes;
  Jpeg.virtualBytes = 0;
  Asked(cinfo, bytes);
  Jpeg.memory.realizeVirtArrays(cinfo);
}

// libjpeg's memory methods replaced by the counting ones.
void CountMemory(jpeg_memory_mgr& mem) {
  JpegMemoryMethods& m = Jpeg.memory;
  m.allocSmall = mem.alloc_small;
  m.allocLarge = mem.alloc_large;
  m.allocSarray = mem.alloc_sarray;
  m.allocBarray = mem.alloc_barray;
  m.requestVirtSarray = mem.request_virt_sarray;
  m.requestVirtBarray = mem.request_virt_barray;
  m.realizeVirtArrays = mem.realize_virt_arrays;
  mem.alloc_small = CountedSmall;
  mem.alloc_large = CountedLarge;
  mem.alloc_sarray = CountedSarray;
  mem.alloc_barray = CountedBarray;
  mem.request_virt_sarray = CountedVirtualSarray;
  mem.request_virt_barray = CountedVirtualBarray;
  mem.realize_virt_arrays = CountedRealize;
}

// ---- libjpeg's calls, each under the jump buffer: false when it gave up --------

bool JpegCreate() {
  if (setjmp(Jpeg.err.jump)) return false;
  jpeg_create_decompress(&Jpeg.cinfo);
  Jpeg.created = true;
  return true;
}

bool JpegReadHeader() {
  Jpeg.inHeader = true;
  if (setjmp(Jpeg.err.jump)) {
    Jpeg.inHeader = false;
    return false;
  }
  jpeg_read_header(&Jpeg.cinfo, TRUE);
  Jpeg.inHeader = false;
  CountScans(&Jpeg.cinfo);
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
    const int status = jpeg_consume_input(&Jpeg.cinfo);
    CountScans(&Jpeg.cinfo);
    if (status == JPEG_SUSPENDED) break;
  }
  // The end came with no scan after the one shown: nothing more to show.
  if (Jpeg.cinfo.input_scan_number <= lastShown) return false;
  CountBlocks(PictureBlocks(Jpeg.cinfo));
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

uint64_t BytesConsumed() { return FileOffset() - (Jpeg.fileEnded ? 0 : Jpeg.cinfo.src->bytes_in_buffer); }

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
  Jpeg.workExceeded = false;
  Jpeg.inHeader = false;
  Jpeg.exifSeen = false;
  Jpeg.virtualBytes = 0;
  Jpeg.scansCounted = 0;
}

bool JpegReaderIdle() { return !Jpeg.created; }

void LoadJpegPicture() {
  ResetJpegReader();
  jpeg_decompress_struct& c = Jpeg.cinfo;
  c.err = jpeg_std_error(&Jpeg.err.pub);
  Jpeg.err.pub.error_exit = ErrorExit;
  Jpeg.err.pub.output_message = OutputMessage;
  if (!JpegCreate()) StopJpeg();
  Jpeg.memoryBudget = DecoderMemoryBudget(OtherPicture.FileBytes);
  Jpeg.workLimit = DecodeWorkLimit(OtherPicture.FileBytes);
  c.mem->max_memory_to_use = static_cast<long>(Jpeg.memoryBudget);
  CountMemory(*c.mem);
  Jpeg.source = jpeg_source_mgr{};  // nothing of an earlier file left in it
  Jpeg.source.init_source = InitSource;
  Jpeg.source.fill_input_buffer = FillInputBuffer;
  Jpeg.source.skip_input_data = SkipInputData;
  Jpeg.source.resync_to_restart = jpeg_resync_to_restart;
  Jpeg.source.term_source = TermSource;
  c.src = &Jpeg.source;
  Jpeg.progress.progress_monitor = ProgressMonitor;
  c.progress = &Jpeg.progress;
  jpeg_set_marker_processor(&c, JPEG_APP0 + 1, ReadApp1);

  if (!JpegReadHeader()) StopJpeg();
  OtherPicture.Orientation = ExifPayloadOrientation(Jpeg.exif.data(), static_cast<uint32_t>(Jpeg.exif.size()), true);
  Jpeg.exif = {};
  const uint8_t orientation = OtherPicture.Orientation;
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
    if (HeldUpright(c.output_width, c.output_height, orientation, pages)) denominator = d;
  }
  if (denominator == 0) {
    // The sizes at 1/8 are the last ones worked out.
    blocks = UprightFactorToFit(c.output_width, c.output_height, orientation, pages);
    denominator = blocks == 0 ? 1 : 8;
    // Nothing fits at all: the store's own rule for the whole picture.
    if (blocks == 0 && !JpegCalcOutputDimensions(denominator)) StopJpeg();
    blocks = std::max(blocks, 1u);
  }
  if (!JpegStartDecompress()) StopJpeg();
  Jpeg.row.assign(size_t{c.output_width} * c.output_components, 0);
  Jpeg.gray.assign(c.output_width, 0);

  std::string kind;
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
    // Note: a file that needs more work than its size allows ends in the
    // memory message, as a picture too large to hold does, also once rows
    // are shown: its cost, not its data, is what stops it.
    if (Jpeg.workExceeded) StopJpeg();
    FinishGrayRows();
  } catch (...) {
    CloseJpeg();
    throw;
  }
  CloseJpeg();
}
