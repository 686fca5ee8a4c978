// libpng's simplified writer, loaded by its run-time name the first time a
// picture is written instead of at every start of a program: mapping libpng,
// zlib and libm was a fifth of a short headless run (a script that loads one
// picture), and most runs write no PNG at all.
#pragma once

#include <png.h>

#include <string>

// False with a one-line reason when libpng cannot be loaded; true once it is.
bool LoadPngLibrary(std::string& error);

// libpng's own png_image_write_to_stdio and png_image_free, once loaded.
int PngImageWriteToStdio(png_imagep image, FILE* file, int convertTo8Bit, const void* buffer,
                         png_int_32 rowStride, const void* colormap);
void PngImageFree(png_imagep image);
