// The picture libraries and the terminal's linked in
// (DUOSCOPE_LINK_LIBRARIES): every call goes to the library itself, which
// the dynamic linker has mapped before main, so each is always there. The
// list of functions is still checked against the libraries' headers
// (library_functions.h), so it stays right for the loaded form.
#include "libraries/library_functions.h"
#include "libraries/picture_libraries.h"

bool LoadPictureLibrary(PictureLibrary, std::string& why) {
  why.clear();
  return true;
}
