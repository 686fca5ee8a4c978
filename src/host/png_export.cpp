// The PNG export: libpng's simplified writer with a palette, which it stores
// at the smallest bit depth that holds the palette (two colours: one bit a
// pixel; sixteen: four), made in memory and written whole.
#include "host/png_export.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/file_output.h"
#include "host/screen_frame.h"
#include "libraries/picture_libraries.h"

namespace {

// Screenshots numbered past this are refused rather than searched for ever.
constexpr int LastScreenshotNumber = 99999;

// A palette picture on its way to the encoder. Rows follow each other without padding, so the
// width doubles as the stride, and each index must be below palette.size() / 3.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // one byte a pixel
  std::vector<uint8_t> palette;  // r, g, b per entry
};

// Graphics come out at the page's own size with two colours, text as the composed frame with the
// whole frame palette.
IndexedPicture PictureOf(const ShownScreen& shown, Phosphor phosphor) {
  IndexedPicture picture;
  const FramePalette colours = PaletteFor(phosphor);
  if (shown.graphics) {
    picture.width = ScreenWidth;
    picture.height = ScreenHeight;
    picture.indices.resize(static_cast<size_t>(ScreenWidth) * ScreenHeight);
    // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted right by 5.
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        picture.indices[static_cast<size_t>(y) * ScreenWidth + x] = (shown.page[y][x >> 3] >> (7 - (x & 7))) & 1;
    // The order matters: a clear bit is index 0 and must find the dark colour first, a set bit the
    // lit one second.
    for (uint8_t c : {FrameDark, FrameLit}) {
      const Rgb rgb = colours.colours[c];
      picture.palette.insert(picture.palette.end(), {rgb.r, rgb.g, rgb.b});
    }
    return picture;
  }
  auto frame = std::make_unique<ScreenFrame>();
  ComposeTextFrame(shown, *frame);
  picture.width = FrameWidth;
  picture.height = FrameHeight;
  // The byte size serves as the element count here, which holds only while a frame colour is one
  // byte.
  picture.indices.assign(&frame->colours[0][0], &frame->colours[0][0] + sizeof frame->colours);
  for (const Rgb& rgb : colours.colours) picture.palette.insert(picture.palette.end(), {rgb.r, rgb.g, rgb.b});
  return picture;
}

bool EncodePng(const IndexedPicture& picture, std::string& bytes, std::string& error) {
  return EncodeIndexedPng(picture.width, picture.height, picture.indices.data(), picture.width,
                          picture.palette.data(), static_cast<int>(picture.palette.size() / 3), bytes, error);
}

// Three digits are a minimum: 7 gives 007, 1000 stays 1000.
std::string NumberedName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "duoscope-%03d.png", n);
  return name;
}

}  // namespace

// The library must load before the first libpng call. On failure bytes is left empty and error
// says why.
bool EncodeIndexedPng(int width, int height, const uint8_t* indices, int stride, const uint8_t* palette,
                      int colours, std::string& bytes, std::string& error) {
  bytes.clear();
  if (!LoadPictureLibrary(PictureLibrary::Png, error)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(colours);
  png_alloc_size_t size = 0;
  // A first pass without a buffer only measures; this libpng macro takes the struct itself, not
  // its address.
  bool ok = png_image_write_get_memory_size(image, size, 0, indices, stride, palette) != 0;
  if (ok) {
    bytes.resize(size);
    ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, indices, stride, palette) != 0;
    // The write sets size to the bytes really used, so the string is cut to that.
    bytes.resize(ok ? size : 0);
  }
  if (!ok) error = image.message[0] != '\0' ? image.message : "libpng could not make the picture";
  png_image_free(&image);
  return ok;
}

bool WriteShownScreenPng(const std::string& path, Phosphor phosphor, std::string& error) {
  std::string bytes;
  if (!EncodePng(PictureOf(LatchShownScreen(), phosphor), bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  return WriteFileReplacing(path, bytes, error);
}

// The screen is latched and encoded once, before the search for a name, so every attempt writes
// the same picture. savedName gets the bare name, without the folder.
bool SaveScreenshot(const std::string& folder, Phosphor phosphor, std::string& savedName,
                    std::string& error) {
  std::string bytes;
  if (!EncodePng(PictureOf(LatchShownScreen(), phosphor), bytes, error)) return false;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int n = 1; n <= LastScreenshotNumber; ++n) {
    const std::string name = NumberedName(n);
    // A file that appeared since the last look is never replaced.
    bool exists = false;
    if (WriteFileNew(prefix + name, bytes, error, exists)) {
      savedName = name;
      return true;
    }
    // Only a taken name moves on to the next number; any other failure ends the search with the
    // writer's error.
    if (!exists) return false;
  }
  error = "no free screenshot name up to " + NumberedName(LastScreenshotNumber) + " in " + folder;
  return false;
}
