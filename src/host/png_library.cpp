// libpng opened with dlopen by the name the headers were built against
// (libpng16.so.16) and its two entry points of the simplified writer looked
// up once; the library stays loaded for the rest of the run.
#include "host/png_library.h"

#include <dlfcn.h>

namespace {

#define DUOSCOPE_TEXT(x) #x
#define DUOSCOPE_PNG_NAME(dll, so) "libpng" DUOSCOPE_TEXT(dll) ".so." DUOSCOPE_TEXT(so)
constexpr const char* PngLibraryName = DUOSCOPE_PNG_NAME(PNG_LIBPNG_VER_DLLNUM, PNG_LIBPNG_VER_SONUM);

struct PngLibraryState {
  void* handle = nullptr;  // set once the library and both entry points are found
  decltype(&png_image_write_to_stdio) writeToStdio = nullptr;
  decltype(&png_image_free) imageFree = nullptr;
};

PngLibraryState PngLibrary;

}  // namespace

bool LoadPngLibrary(std::string& error) {
  if (PngLibrary.handle != nullptr) return true;
  void* handle = dlopen(PngLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = std::string("cannot load ") + PngLibraryName + (why != nullptr ? ": " + std::string(why) : "");
    return false;
  }
  PngLibrary.writeToStdio =
      reinterpret_cast<decltype(&png_image_write_to_stdio)>(dlsym(handle, "png_image_write_to_stdio"));
  PngLibrary.imageFree = reinterpret_cast<decltype(&png_image_free)>(dlsym(handle, "png_image_free"));
  if (PngLibrary.writeToStdio == nullptr || PngLibrary.imageFree == nullptr) {
    error = std::string(PngLibraryName) + " lacks the simplified writer";
    dlclose(handle);
    return false;
  }
  PngLibrary.handle = handle;
  return true;
}

int PngImageWriteToStdio(png_imagep image, FILE* file, int convertTo8Bit, const void* buffer,
                         png_int_32 rowStride, const void* colormap) {
  return PngLibrary.writeToStdio(image, file, convertTo8Bit, buffer, rowStride, colormap);
}

void PngImageFree(png_imagep image) { PngLibrary.imageFree(image); }
