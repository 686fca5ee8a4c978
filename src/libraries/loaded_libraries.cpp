// The picture libraries and the terminal's loaded on first use with dlopen
// (the default form). Each library's functions are looked up all at once
// when it loads, so a library that lacks one is refused whole, before any
// picture or the terminal depends on it. The functions Duoscope calls are
// defined here under their own names, each handing the call on to the
// loaded library.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "libraries/library_functions.h"
#include "libraries/picture_libraries.h"

namespace {

#define DUOSCOPE_SONAME(name) DUOSCOPE_SONAME_##name,
constexpr const char* Sonames[] = {DUOSCOPE_PICTURE_LIBRARIES(DUOSCOPE_SONAME)};
#undef DUOSCOPE_SONAME
constexpr size_t LibraryCount = std::size(Sonames);

struct LoadedLibrary {
  bool tried = false;
  bool ready = false;
  std::string why;  // why it could not be loaded
};

// The addresses of every listed function, of all the libraries; those of
// one library are set when it loads.
#define DUOSCOPE_POINTER(library, result, name, parameters, arguments) decltype(&::name) name = nullptr;
struct LibraryFunctions {
  DUOSCOPE_LIBRARY_FUNCTIONS(DUOSCOPE_POINTER, DUOSCOPE_POINTER)
};
#undef DUOSCOPE_POINTER

// Note: a library, once loaded, stays for the rest of the process; there
// is nothing to reset.
struct PictureLibrariesState {
  LoadedLibrary libraries[LibraryCount];
  LibraryFunctions functions;
};

PictureLibrariesState PictureLibraries;

template <typename Pointer>
void Bind(void* handle, const char* name, Pointer& pointer, std::string& missing) {
  pointer = reinterpret_cast<Pointer>(dlsym(handle, name));
  if (pointer == nullptr && missing.empty()) missing = name;
}

// The library's functions' addresses; the name of the first one missing, if any.
#define DUOSCOPE_BIND(library_, result, name, parameters, arguments) \
  if (library == PictureLibrary::library_) Bind(handle, #name, PictureLibraries.functions.name, missing);
std::string BindAll(PictureLibrary library, void* handle) {
  std::string missing;
  DUOSCOPE_LIBRARY_FUNCTIONS(DUOSCOPE_BIND, DUOSCOPE_BIND)
  return missing;
}
#undef DUOSCOPE_BIND

// The functions, the library loaded first where nobody has: a call that
// reaches a library that cannot be loaded has no way to be answered, and
// the program ends.
// Note: every row a reader takes passes here, so the loaded case is one
// test.
const LibraryFunctions& Loaded(PictureLibrary library) {
  if (PictureLibraries.libraries[static_cast<size_t>(library)].ready) return PictureLibraries.functions;
  std::string why;
  if (!LoadPictureLibrary(library, why)) {
    std::fprintf(stderr, "duoscope: %s\n", why.c_str());
    std::abort();
  }
  return PictureLibraries.functions;
}

}  // namespace

bool LoadPictureLibrary(PictureLibrary library, std::string& why) {
  LoadedLibrary& loaded = PictureLibraries.libraries[static_cast<size_t>(library)];
  if (!loaded.tried) {
    loaded.tried = true;
    const char* soname = Sonames[static_cast<size_t>(library)];
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = dlerror();
      loaded.why = std::string("cannot load ") + soname + ": " + (error != nullptr ? error : "not found");
    } else if (const std::string missing = BindAll(library, handle); !missing.empty()) {
      loaded.why = std::string(soname) + " has no " + missing;
      dlclose(handle);
    } else {
      loaded.ready = true;
    }
  }
  why = loaded.why;
  return loaded.ready;
}

// The calls handed on. A program exports none of its own functions unless
// told to, so the libraries themselves never reach these.
#define DUOSCOPE_FORWARD(library, result, name, parameters, arguments) \
  result name parameters { return Loaded(PictureLibrary::library).name arguments; }
// libpng's error calls never return; the abort says so to the compiler.
#define DUOSCOPE_FORWARD_NORETURN(library, result, name, parameters, arguments) \
  result name parameters {                                                      \
    Loaded(PictureLibrary::library).name arguments;                             \
    std::abort();                                                               \
  }
DUOSCOPE_LIBRARY_FUNCTIONS(DUOSCOPE_FORWARD, DUOSCOPE_FORWARD_NORETURN)
