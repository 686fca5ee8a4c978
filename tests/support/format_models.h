// Independent decodes of PNG, JPEG and WebP files for the tests, through
// the libraries' high-level calls (png_read_png, libjpeg's memory source
// with its default settings, WebPDecodeRGB and the demuxer's first frame),
// each pixel made gray as (r + g + b) div 3; and the block mean the viewer
// reduces by, and the turn an EXIF orientation asks for. None of the
// viewer's own code runs here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture_diff.h"  // GrayPicture

// False with a reason when the library refuses the file.
bool ModelPng(const std::string& bytes, GrayPicture& picture, std::string& error);
// scaleDenominator: 1, 2, 4 or 8, libjpeg's own DCT scaling.
bool ModelJpeg(const std::string& bytes, unsigned scaleDenominator, GrayPicture& picture, std::string& error);
bool ModelWebp(const std::string& bytes, GrayPicture& picture, std::string& error);
// A still WebP decoded by WebPDecode scaled to width x height, as libwebp's
// own scaling gives it.
bool ModelWebpScaled(const std::string& bytes, uint32_t width, uint32_t height, GrayPicture& picture,
                     std::string& error);
// Any of the three, by the file's first bytes.
bool ModelPicture(const std::string& bytes, GrayPicture& picture, std::string& error);

// Blocks of factor x factor (part blocks at the right and bottom edges)
// replaced by their mean, rounded down.
GrayPicture BlockMeans(const GrayPicture& picture, uint32_t factor);

// The picture as every photo viewer shows a file of that EXIF orientation
// (1 to 8): transposed first where the orientation says so, then mirrored
// left-right and top-bottom.
GrayPicture Upright(const GrayPicture& stored, int orientation);
