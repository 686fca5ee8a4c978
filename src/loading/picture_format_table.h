// The picture formats as data: one row each, with everything about a format
// that is a fact rather than a step. Row Unknown is the GIF reader's own (a
// file no other row's first bytes name goes to it, to be read as GIF87a or
// GIF89a or refused); the others are the formats the host's --all-formats
// lets in, tried in this order. What a format does (its reader, its reset)
// is a case in each switch of picture_formats.cpp.
//
// CMake reads the MIME types and the fuzz targets off these rows
// (cmake/picture_formats.cmake: the desktop entry, fuzz/), so each row
// stays on one line, its first four fields as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "libraries/picture_libraries.h"

// name: the format's word in the facts, the messages and --help; MIME type:
// the desktop entry's; fuzz target: the fuzzer of its reader; library: the
// one its reader needs (NoLibrary for the project's own); endings: the host
// names the picker lists with --all-formats, a space between; first bytes:
// those a file of it starts with, and those at an offset after them ("" for
// none; a switch in picture_format_table.cpp may look further).
//
//    format    name     MIME type      fuzz target   library                endings             first bytes           at  then
#define DUOSCOPE_PICTURE_FORMATS(ROW)                                                                                              \
  ROW(Unknown,  "GIF",   "image/gif",   load_fuzzer,  NoLibrary,             "",                 "",                   0,  "")     \
  ROW(Png,      "PNG",   "image/png",   png_fuzzer,   PictureLibrary::Png,   ".png",             "\x89PNG\r\n\x1A\n",  0,  "")     \
  ROW(Jpeg,     "JPEG",  "image/jpeg",  jpeg_fuzzer,  PictureLibrary::Jpeg,  ".jpg .jpeg .jpe",  "\xFF\xD8\xFF",       0,  "")     \
  ROW(WebP,     "WebP",  "image/webp",  webp_fuzzer,  PictureLibrary::WebP,  ".webp",            "RIFF",               8,  "WEBP") \
  ROW(Bmp,      "BMP",   "image/bmp",   bmp_fuzzer,   NoLibrary,             ".bmp",             "BM",                 0,  "")

#define DUOSCOPE_FORMAT_ENUM(format, ...) format,
enum class PictureFormat : uint8_t { DUOSCOPE_PICTURE_FORMATS(DUOSCOPE_FORMAT_ENUM) };
#undef DUOSCOPE_FORMAT_ENUM

constexpr std::optional<PictureLibrary> NoLibrary = std::nullopt;

struct PictureFormatRow {
  PictureFormat Format;
  std::string_view Name;                  // "PNG"
  std::string_view MimeType;              // "image/png"
  std::string_view FuzzTarget;            // "png_fuzzer"
  std::optional<PictureLibrary> Library;  // the library its reader needs, if any
  std::string_view Endings;               // ".jpg .jpeg .jpe"
  std::string_view FirstBytes;            // at the file's start; empty for row Unknown
  uint32_t ThenAt;                        // where ThenBytes stand
  std::string_view ThenBytes;             // empty: nothing more to look at
};

// The bytes are taken by the literal's size, so a zero byte among them counts.
#define DUOSCOPE_FORMAT_ROW(format, name, mime, fuzz, library, endings, first, at, then)   \
  {PictureFormat::format, name, mime, #fuzz, library, endings,                           \
   std::string_view(first, sizeof(first) - 1), at, std::string_view(then, sizeof(then) - 1)},
constexpr PictureFormatRow PictureFormatTable[] = {DUOSCOPE_PICTURE_FORMATS(DUOSCOPE_FORMAT_ROW)};
#undef DUOSCOPE_FORMAT_ROW

static_assert(PictureFormatTable[0].Format == PictureFormat::Unknown, "row Unknown, the GIF reader's, comes first");

constexpr const PictureFormatRow& FormatRow(PictureFormat format) {
  return PictureFormatTable[static_cast<size_t>(format)];
}

// The format a file's first count bytes name; Unknown for a GIF and for
// anything else. Pure.
PictureFormat DetectPictureFormat(const uint8_t* bytes, uint32_t count);
// "GIF" for Unknown, the row's name for the others.
std::string_view FormatName(PictureFormat format);
// The names of the formats --all-formats lets in, as --help lists them:
// "PNG, JPEG, WebP and BMP".
std::string OtherFormatNames();
