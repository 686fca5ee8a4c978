// The picture libraries (libpng, libjpeg-turbo, libwebp), and the
// terminal's (libchafa, and GLib under it): the readers of the other
// formats, the PNG export and the terminal call them as documented, macros
// and inline helpers included, and ask here first whether the library can
// be had. Debian's shared libraries, found by their sonames as the dynamic
// linker would find them, so security updates reach them as ever.
//
// Two forms, chosen when the program is built (DUOSCOPE_LINK_LIBRARIES):
// loaded with dlopen when a picture of theirs is first read or written, or
// the terminal first opened (loaded_libraries.cpp: a session that shows
// only GIF files never maps the picture libraries, nor libpng's zlib, and
// the window never maps libchafa or GLib), or linked in like any library
// (linked_libraries.cpp), for a build where dlopen is not the way.
#pragma once

#include <cstdint>
#include <string>

// One entry a library; the build defines DUOSCOPE_SONAME_<entry> for each
// (cmake/picture_libraries.cmake). The terminal's are there where the
// terminal is built (DUOSCOPE_TERMINAL_LIBRARIES, defined for everything
// that includes this, so that every file sees the same list).
#ifdef DUOSCOPE_TERMINAL_LIBRARIES
#define DUOSCOPE_TERMINAL_LIBRARY_ENTRIES(L) L(Chafa) L(GLib)
#else
#define DUOSCOPE_TERMINAL_LIBRARY_ENTRIES(L)
#endif
#define DUOSCOPE_PICTURE_LIBRARIES(L) L(Png) L(Jpeg) L(WebP) DUOSCOPE_TERMINAL_LIBRARY_ENTRIES(L)

#define DUOSCOPE_LIBRARY_ENUM(name) name,
enum class PictureLibrary : uint8_t { DUOSCOPE_PICTURE_LIBRARIES(DUOSCOPE_LIBRARY_ENUM) };
#undef DUOSCOPE_LIBRARY_ENUM

// True where the libraries are loaded on first use, so that one that
// cannot be loaded leaves the program running without its pictures (or
// without the terminal, which the next screen then stands in for).
#ifdef DUOSCOPE_LINK_LIBRARIES
constexpr bool PictureLibrariesLoadedOnFirstUse = false;
#else
constexpr bool PictureLibrariesLoadedOnFirstUse = true;
#endif

// Loads the library once; false, with a one-line reason (the soname and the
// dynamic linker's words), when it cannot be loaded. Every reader and writer
// asks before its first call into the library, and the terminal before it
// takes the terminal. A linked library is always there.
bool LoadPictureLibrary(PictureLibrary library, std::string& why);
