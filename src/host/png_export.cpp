// The PNG export: libpng's simplified writer with a palette, which it stores
// at the smallest bit depth that holds the palette (two colours: one bit a
// pixel; sixteen: four). libpng is loaded on first use (png_library).
#include "host/png_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/png_library.h"
#include "host/screen_frame.h"
#include "platform/graphics_surface.h"

namespace {

// Screenshots numbered past this are refused rather than searched for ever.
constexpr int LastScreenshotNumber = 99999;

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // one byte a pixel
  std::vector<uint8_t> palette;  // r, g, b per entry
};

IndexedPicture ShownScreen(Phosphor phosphor) {
  IndexedPicture picture;
  const FramePalette colours = PaletteFor(phosphor);
  if (Surface.graphicsMode) {
    picture.width = ScreenWidth;
    picture.height = ScreenHeight;
    picture.indices.resize(static_cast<size_t>(ScreenWidth) * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        picture.indices[static_cast<size_t>(y) * ScreenWidth + x] = PixelLit(Surface.visualPage, x, y) ? 1 : 0;
    for (uint8_t c : {FrameDark, FrameLit}) {
      const Rgb rgb = colours.colours[c];
      picture.palette.insert(picture.palette.end(), {rgb.r, rgb.g, rgb.b});
    }
    return picture;
  }
  auto frame = std::make_unique<ScreenFrame>();
  ComposeTextFrame(*frame);
  picture.width = FrameWidth;
  picture.height = FrameHeight;
  picture.indices.assign(&frame->colours[0][0], &frame->colours[0][0] + sizeof frame->colours);
  for (const Rgb& rgb : colours.colours) picture.palette.insert(picture.palette.end(), {rgb.r, rgb.g, rgb.b});
  return picture;
}

bool WritePng(FILE* file, const IndexedPicture& picture, std::string& error) {
  if (!LoadPngLibrary(error)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(picture.palette.size() / 3);
  const int ok = PngImageWriteToStdio(&image, file, 0, picture.indices.data(), picture.width,
                                      picture.palette.data());
  if (!ok) error = image.message[0] != '\0' ? image.message : "libpng could not write the picture";
  PngImageFree(&image);
  return ok != 0;
}

// Writes to an open descriptor, closing it; false with the reason.
bool WriteToDescriptor(int fd, const IndexedPicture& picture, std::string& error) {
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  bool ok = WritePng(file, picture, error);
  if (std::fclose(file) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

std::string NumberedName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "duoscope-%03d.png", n);
  return name;
}

}  // namespace

bool WriteShownScreenPng(const std::string& path, Phosphor phosphor, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (WriteToDescriptor(fd, ShownScreen(phosphor), error)) return true;
  error = path + ": " + error;
  return false;
}

bool SaveScreenshot(const std::string& folder, Phosphor phosphor, std::string& savedName,
                    std::string& error) {
  const IndexedPicture picture = ShownScreen(phosphor);
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int n = 1; n <= LastScreenshotNumber; ++n) {
    const std::string name = NumberedName(n);
    const std::string path = prefix + name;
    // O_EXCL: a file that appeared since the last look is never replaced.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = path + ": " + std::strerror(errno);
      return false;
    }
    if (!WriteToDescriptor(fd, picture, error)) {
      unlink(path.c_str());
      error = path + ": " + error;
      return false;
    }
    savedName = name;
    return true;
  }
  error = "no free screenshot name up to " + NumberedName(LastScreenshotNumber) + " in " + folder;
  return false;
}
