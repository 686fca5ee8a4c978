// The tests' independent decodes: each library's simplest whole-file call.
#include "format_models.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <csetjmp>
#include <cstring>

namespace {

// The sum is taken in 32 bits, since three bytes add up to as much as 765, and the division rounds
// down: (255, 255, 254) gives 764 / 3 = 254. A pixel with three equal values keeps that value.
uint8_t Gray(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint8_t>((r + g + b) / 3); }

// What ReadMemory reads from: the caller's bytes, borrowed and not copied, and the offset of the
// next byte to hand out. Both must outlive the libpng read.
struct MemoryInput {
  const std::string* bytes;
  size_t at = 0;
};

void ReadMemory(png_structp png, png_bytep data, size_t length) {
  MemoryInput& in = *static_cast<MemoryInput*>(png_get_io_ptr(png));
  // png_error does not return; it jumps back to the setjmp in ModelPng, so a file that ends early
  // never reaches the memcpy with too few bytes.
  if (in.at + length > in.bytes->size()) png_error(png, "short");
  std::memcpy(data, in.bytes->data() + in.at, length);
  in.at += length;
}

// libjpeg knows only pub. It must stay the first member, because JpegExit casts the jpeg_error_mgr
// pointer back to the whole JpegError to reach the jump buffer and the message.
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's own error_exit, which would end the process. libjpeg relies on this
// function never returning, hence the longjmp; the message is formatted first, while cinfo still
// holds the error's details.
void JpegExit(j_common_ptr cinfo) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

}  // namespace

bool ModelPng(const std::string& bytes, GrayPicture& picture, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryInput in{&bytes};
  // Every libpng error from here on, the short read in ReadMemory included, comes back to this
  // point with a nonzero value, so the cleanup for a refused file stands here once.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "libpng refuses it";
    return false;
  }
  png_set_read_fn(png, &in, ReadMemory);
  // The transforms bring every PNG kind to 8 bits per channel without alpha: palettes become RGB,
  // grays of 1, 2 or 4 bits become bytes, and 16-bit samples are scaled down. What is left has one
  // channel or three, the two cases the loop below tells apart.
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16 | PNG_TRANSFORM_STRIP_ALPHA, nullptr);
  picture.width = png_get_image_width(png, info);
  picture.height = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  // The rows belong to info, so the pixels have to be copied out before png_destroy_read_struct.
  png_bytepp rows = png_get_rows(png, info);
  picture.grays.resize(size_t{picture.width} * picture.height);
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x) {
      const png_byte* p = rows[y] + x * channels;
      picture.grays[size_t{y} * picture.width + x] = channels >= 3 ? Gray(p[0], p[1], p[2]) : p[0];
    }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool ModelJpeg(const std::string& bytes, unsigned scaleDenominator, GrayPicture& picture, std::string& error) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  // The error manager is in place before jpeg_create_decompress, because creating the object can
  // already report an error through it.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegExit;
  err.pub.output_message = [](j_common_ptr) {};  // warnings (a file cut short) unprinted
  // JpegExit lands here. cinfo was zeroed at its declaration, so destroying it is valid even if
  // the error came before the object was fully created.
  if (setjmp(err.jump)) {
    error = err.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Set between jpeg_read_header, which fills in the defaults, and jpeg_start_decompress, which
  // fixes them. libjpeg turns YCCK into CMYK but not into RGB, so four-channel files are taken as
  // CMYK and made gray below.
  cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  cinfo.scale_num = 1;
  cinfo.scale_denom = scaleDenominator;
  jpeg_start_decompress(&cinfo);
  // The output size is known only after jpeg_start_decompress and is the scaled one, rounded up:
  // 1001 pixels at a denominator of 8 give 126.
  picture.width = cinfo.output_width;
  picture.height = cinfo.output_height;
  picture.grays.resize(size_t{picture.width} * picture.height);
  std::vector<JSAMPLE> row(size_t{picture.width} * cinfo.output_components);
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Read before jpeg_read_scanlines, which advances output_scanline past the row it delivers.
    const uint32_t y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (uint32_t x = 0; x < picture.width; ++x) {
      uint8_t& out = picture.grays[size_t{y} * picture.width + x];
      if (cinfo.output_components == 1) {
        out = row[x];
      } else if (!cmyk) {
        out = Gray(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
      } else {
        // The viewer's rule for CMYK: (255 - C)(255 - K) / 255 rounded,
        // the four values taken inverted where Adobe's marker says so.
        uint32_t v[4];
        // After this line v holds 255 - C, 255 - M, 255 - Y and 255 - K in either case. With C =
        // 55 and K = 155 stored plainly, v[0] = 200 and v[3] = 100, and red becomes (20000 + 127)
        // / 255 = 78.
        for (int i = 0; i < 4; ++i) v[i] = inverted ? row[4 * x + i] : 255u - row[4 * x + i];
        out = Gray((v[0] * v[3] + 127) / 255, (v[1] * v[3] + 127) / 255, (v[2] * v[3] + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool ModelWebp(const std::string& bytes, GrayPicture& picture, std::string& error) {
  // Only points at the caller's bytes, and the demuxer and the frame's fragment point into them
  // too, so nothing here copies the file.
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux == nullptr) {
    error = "the demuxer refuses it";
    return false;
  }
  WebPIterator frame;
  // Frames count from 1. For a still file this is the picture itself; for an animation it is the
  // first frame's own rectangle, not composed onto the canvas.
  const bool found = WebPDemuxGetFrame(demux, 1, &frame) != 0;
  int width = 0, height = 0;
  // Decoded before the iterator and the demuxer are released. The pixels come in a buffer of their
  // own that outlives both and is given back with WebPFree. A missing frame and a failed decode
  // both leave rgb null and share one error below.
  uint8_t* rgb = found ? WebPDecodeRGB(frame.fragment.bytes, frame.fragment.size, &width, &height) : nullptr;
  if (found) WebPDemuxReleaseIterator(&frame);
  WebPDemuxDelete(demux);
  if (rgb == nullptr) {
    error = "libwebp refuses it";
    return false;
  }
  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  picture.grays.resize(size_t{picture.width} * picture.height);
  // WebPDecodeRGB packs its rows without padding, so one running index serves both pictures.
  for (size_t i = 0; i < picture.grays.size(); ++i) picture.grays[i] = Gray(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  WebPFree(rgb);
  return true;
}

bool ModelWebpScaled(const std::string& bytes, uint32_t width, uint32_t height, GrayPicture& picture,
                     std::string& error) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    error = "no decoder config";
    return false;
  }
  // The scaling happens inside the decoder, so the output buffer already has the wanted size and
  // no full-size picture is made gray first.
  config.options.use_scaling = 1;
  config.options.scaled_width = static_cast<int>(width);
  config.options.scaled_height = static_cast<int>(height);
  config.output.colorspace = MODE_RGB;
  if (WebPDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &config) != VP8_STATUS_OK) {
    error = "libwebp refuses it";
    return false;
  }
  const WebPRGBABuffer& rgb = config.output.u.RGBA;
  picture.width = width;
  picture.height = height;
  picture.grays.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are stepped by the buffer's stride, not by width * 3, since the decoder decides how
      // far apart they lie.
      const uint8_t* p = rgb.rgba + size_t{y} * static_cast<size_t>(rgb.stride) + size_t{x} * 3;
      picture.grays[size_t{y} * width + x] = Gray(p[0], p[1], p[2]);
    }
  WebPFreeDecBuffer(&config.output);
  return true;
}

// rfind with position 0 can match only at the very start, so it serves as a prefix test. RIFF
// alone does not prove a WebP; another RIFF file goes to ModelWebp and is refused by the demuxer.
bool ModelPicture(const std::string& bytes, GrayPicture& picture, std::string& error) {
  if (bytes.rfind("\x89PNG", 0) == 0) return ModelPng(bytes, picture, error);
  if (bytes.rfind("\xFF\xD8", 0) == 0) return ModelJpeg(bytes, 1, picture, error);
  if (bytes.rfind("RIFF", 0) == 0) return ModelWebp(bytes, picture, error);
  error = "no model for this format";
  return false;
}

GrayPicture BlockMeans(const GrayPicture& picture, uint32_t factor) {
  GrayPicture out;
  // Rounded up so that a part block gets a pixel: width 10 with factor 4 gives (10 + 3) / 4 = 3,
  // the last block covering columns 8 and 9. The factor must be at least 1.
  out.width = (picture.width + factor - 1) / factor;
  out.height = (picture.height + factor - 1) / factor;
  out.grays.resize(size_t{out.width} * out.height);
  for (uint32_t by = 0; by < out.height; ++by)
    for (uint32_t bx = 0; bx < out.width; ++bx) {
      uint64_t sum = 0, count = 0;
      for (uint32_t y = by * factor; y < std::min(picture.height, (by + 1) * factor); ++y)
        for (uint32_t x = bx * factor; x < std::min(picture.width, (bx + 1) * factor); ++x) {
          sum += picture.grays[size_t{y} * picture.width + x];
          ++count;
        }
      // count is the number of pixels really inside the picture, so edge blocks are not darkened
      // by missing ones. Each block holds at least one pixel, so it is never 0. The values 1, 2,
      // 2, 2 give 7 / 4 = 1.
      out.grays[size_t{by} * out.width + bx] = static_cast<uint8_t>(sum / count);
    }
  return out;
}

GrayPicture Upright(const GrayPicture& stored, int orientation) {
  // The orientation's words: "row 0 is the top" and "column 0 is the left"
  // for 1, and so on; as three steps, the transpose first.
  struct Steps {
    bool transpose, mirror, flip;
  };
  // Indexed by the orientation itself; entry 0 only fills the place. Orientation 6 transposes and
  // then mirrors, which takes the stored top left pixel to the top right, a quarter turn
  // clockwise.
  static const Steps steps[9] = {{false, false, false}, {false, false, false}, {false, true, false},
                                 {false, true, true},   {false, false, true},  {true, false, false},
                                 {true, true, false},   {true, true, true},    {true, false, true}};
  // Values outside 1 to 8 count as 1, leaving the picture as stored.
  const Steps& s = steps[orientation >= 1 && orientation <= 8 ? orientation : 1];
  GrayPicture out = stored;
  if (s.transpose) {
    out.width = stored.height;
    out.height = stored.width;
    for (uint32_t y = 0; y < out.height; ++y)
      for (uint32_t x = 0; x < out.width; ++x) out.grays[size_t{y} * out.width + x] = stored.At(y, x);
  }
  // The second step reads from this copy, because mirroring or flipping in place would read pixels
  // already overwritten.
  const GrayPicture turned = out;
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      out.grays[size_t{y} * out.width + x] =
          turned.At(s.mirror ? out.width - 1 - x : x, s.flip ? out.height - 1 - y : y);
  return out;
}
