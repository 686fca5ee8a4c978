// The picture libraries (libpng, libjpeg-turbo, libwebp): the readers of
// the other formats, the PNG export and the terminal's encoders call them
// as documented, macros and inline helpers included, and ask here first
// whether the library can be had. Debian's shared libraries, found by their
// sonames as the dynamic linker would find them, so security updates reach
// them as ever.
//
// Two forms, chosen when the program is built (DUOSCOPE_LINK_LIBRARIES):
// loaded with dlopen when a picture of theirs is first read or written
// (loaded_libraries.cpp: a session that shows only GIF files never maps
// them, nor libpng's zlib), or linked in like any library
// (linked_libraries.cpp), for a build where dlopen is not the way.
#pragma once

#include <cstdint>
#include <string>

// One entry a library; the build defines DUOSCOPE_SONAME_<entry> for each
// (cmake/picture_libraries.cmake).
#define DUOSCOPE_PICTURE_LIBRARIES(L) L(Png) L(Jpeg) L(WebP)

#define DUOSCOPE_LIBRARY_ENUM(name) name,
enum class PictureLibrary : uint8_t { DUOSCOPE_PICTURE_LIBRARIES(DUOSCOPE_LIBRARY_ENUM) };
#undef DUOSCOPE_LIBRARY_ENUM

// True where the libraries are loaded on first use, so that one that
// cannot be loaded leaves the program running without its pictures.
#ifdef DUOSCOPE_LINK_LIBRARIES
constexpr bool PictureLibrariesLoadedOnFirstUse = false;
#else
constexpr bool PictureLibrariesLoadedOnFirstUse = true;
#endif

// Loads the library once; false, with a one-line reason (the soname and the
// dynamic linker's words), when it cannot be loaded. Every reader and writer
// asks before its first call into the library. A linked library is always
// there.
bool LoadPictureLibrary(PictureLibrary library, std::string& why);
