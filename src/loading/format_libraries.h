// The picture libraries (libpng, libjpeg-turbo, libwebp), loaded when a
// picture of theirs is first read or written rather than at every start: a
// session that shows only GIF files never maps them, nor libpng's zlib.
// They are Debian's shared libraries, found by their sonames as the dynamic
// linker would find them, so security updates reach them as ever.
//
// The functions of theirs that Duoscope calls are defined here under their
// own names, each handing the call on to the loaded library, so the readers
// and writers call libpng, libjpeg and libwebp as documented (macros and
// inline helpers included).
#pragma once

#include <cstdint>
#include <string>

enum class FormatLibrary : uint8_t { Png, Jpeg, WebP };

// Loads the library once; false, with a one-line reason (the soname and the
// dynamic linker's words), when it cannot be loaded. Every reader and writer
// asks before its first call into the library.
bool LoadFormatLibrary(FormatLibrary library, std::string& why);

// The soname a library is loaded by ("libpng16.so.16").
const char* FormatLibrarySoname(FormatLibrary library);
