// The picture libraries, loaded on first use with dlopen. Each library's
// functions are looked up all at once when it loads, so a library that
// lacks one is refused whole, before any picture depends on it.
#include "loading/format_libraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared first.
#include <png.h>
#include <jpeglib.h>
#include <webp/decode.h>

// Each list names every function of a library that Duoscope calls; a call
// to one not listed does not link, so nothing reaches a library unloaded.
#define DUOSCOPE_PNG_FUNCTIONS(X)                                                          \
  X(png_create_info_struct) X(png_create_read_struct) X(png_destroy_read_struct)          \
  X(png_error) X(png_get_PLTE) X(png_get_bit_depth) X(png_get_channels)                  \
  X(png_get_color_type) X(png_get_image_height) X(png_get_image_width)                   \
  X(png_get_interlace_type) X(png_get_io_chunk_type) X(png_get_io_state) X(png_get_rowbytes) X(png_image_free)                        \
  X(png_image_write_to_memory) X(png_longjmp) X(png_read_info) X(png_read_row)           \
  X(png_read_update_info) X(png_set_chunk_malloc_max) X(png_set_expand_gray_1_2_4_to_8)   \
  X(png_set_keep_unknown_chunks) X(png_set_longjmp_fn) X(png_set_packing)                \
  X(png_set_read_fn) X(png_set_scale_16) X(png_set_strip_alpha) X(png_set_user_limits)
// The names are the symbols the library exports, not always those a caller writes:
// jpeg_create_decompress is a macro in jpeglib.h that calls jpeg_CreateDecompress. A new function
// needs its name in the list and a forwarder below; its pointer and its binding follow from the
// list.
#define DUOSCOPE_JPEG_FUNCTIONS(X)                                                         \
  X(jpeg_CreateDecompress) X(jpeg_calc_output_dimensions) X(jpeg_consume_input)          \
  X(jpeg_destroy_decompress) X(jpeg_finish_output) X(jpeg_has_multiple_scans)            \
  X(jpeg_input_complete) X(jpeg_read_header) X(jpeg_read_scanlines)                      \
  X(jpeg_resync_to_restart) X(jpeg_set_marker_processor) X(jpeg_start_decompress)            \
  X(jpeg_start_output) X(jpeg_std_error)
// WebPGetFeatures and WebPInitDecoderConfig are inline functions in the header that call the two
// Internal names, so those are the ones to look up.
#define DUOSCOPE_WEBP_FUNCTIONS(X)                                                         \
  X(WebPGetFeaturesInternal) X(WebPIAppend) X(WebPIDecGetRGB) X(WebPIDecode) X(WebPIDelete) \
  X(WebPINewDecoder) X(WebPInitDecoderConfigInternal)

// decltype takes the pointer's type from the library's own header, so the two cannot drift apart.
// The leading :: names the global function, as the member declared here has the same name: for
// png_error the line becomes decltype(&::png_error) png_error = nullptr.
#define DUOSCOPE_POINTER(name) decltype(&::name) name = nullptr;
// Expands only where handle, functions and missing are in scope, as in BindAll. The text looked up
// and the member filled come from the same word, so an address cannot land in another function's
// pointer.
#define DUOSCOPE_BIND(name) Bind(handle, #name, functions.name, missing);

namespace {

// One pointer for each name in the list, null until Bind fills it. Members bear the names of the
// global forwarders, which is why Png().png_error(...) calls through the pointer and not back into
// the forwarder.
struct PngFunctions {
  DUOSCOPE_PNG_FUNCTIONS(DUOSCOPE_POINTER)
};
struct JpegFunctions {
  DUOSCOPE_JPEG_FUNCTIONS(DUOSCOPE_POINTER)
};
struct WebPFunctions {
  DUOSCOPE_WEBP_FUNCTIONS(DUOSCOPE_POINTER)
};

// Has three states: not tried; tried and ready, with why empty; tried and refused, with why
// holding the reason.
struct LoadedLibrary {
  bool tried = false;
  // Set only once every pointer of the library's list has been found, so a true value means that
  // no forwarder calls through null.
  bool ready = false;
  std::string why;  // why it could not be loaded
};

// Note: a library, once loaded, stays for the rest of the process; there
// is nothing to reset.
struct FormatLibrariesState {
  // Indexed by the FormatLibrary value cast to int, so the enumerators must stay within 0 to 2; a
  // fourth library needs a larger array, a list and a case in each switch.
  LoadedLibrary libraries[3];
  PngFunctions png;
  JpegFunctions jpeg;
  WebPFunctions webp;
};

FormatLibrariesState FormatLibraries;

// Pointer is deduced from the member passed in, so one template serves every signature. The cast
// from dlsym's void* to a function pointer is one that POSIX systems support.
template <typename Pointer>
void Bind(void* handle, const char* name, Pointer& pointer, std::string& missing) {
  pointer = reinterpret_cast<Pointer>(dlsym(handle, name));
  // Only the first absent name is kept. If png_error and png_read_row were both absent, png_error
  // comes earlier in the list and is reported; the lookups after it still run.
  if (pointer == nullptr && missing.empty()) missing = name;
}

// The functions' addresses; the name of the first one missing, if any.
std::string BindAll(FormatLibrary library, void* handle) {
  std::string missing;
  switch (library) {
    case FormatLibrary::Png: {
      // The local must be called functions, since DUOSCOPE_BIND spells that name out; the same
      // holds in the other two cases.
      PngFunctions& functions = FormatLibraries.png;
      DUOSCOPE_PNG_FUNCTIONS(DUOSCOPE_BIND)
      break;
    }
    case FormatLibrary::Jpeg: {
      JpegFunctions& functions = FormatLibraries.jpeg;
      DUOSCOPE_JPEG_FUNCTIONS(DUOSCOPE_BIND)
      break;
    }
    case FormatLibrary::WebP: {
      WebPFunctions& functions = FormatLibraries.webp;
      DUOSCOPE_WEBP_FUNCTIONS(DUOSCOPE_BIND)
      break;
    }
  }
  // Empty means that every name was found, which LoadFormatLibrary takes as the sign that the
  // library is ready.
  return missing;
}

// A call that reaches a library nobody loaded first loads it here; where it
// cannot be, there is no way to answer the call, and the program ends.
void MustLoad(FormatLibrary library) {
  std::string why;
  // A library refused earlier is not opened again here: the call returns false at once with the
  // saved reason.
  if (LoadFormatLibrary(library, why)) return;
  std::fprintf(stderr, "duoscope: %s\n", why.c_str());
  std::abort();
}

// A library's functions, loaded first where nobody has.
template <typename Functions>
const Functions& Loaded(FormatLibrary library, const Functions& functions) {
  // The reference is to the table inside FormatLibraries, which BindAll fills in place, so it can
  // be returned unchanged after MustLoad has loaded the library.
  if (!FormatLibraries.libraries[static_cast<int>(library)].ready) MustLoad(library);
  return functions;
}

// The forwarders reach their library only through these three accessors, so the ready test comes
// before every call.
const PngFunctions& Png() { return Loaded(FormatLibrary::Png, FormatLibraries.png); }
const JpegFunctions& Jpeg() { return Loaded(FormatLibrary::Jpeg, FormatLibraries.jpeg); }
const WebPFunctions& WebP() { return Loaded(FormatLibrary::WebP, FormatLibraries.webp); }

}  // namespace

const char* FormatLibrarySoname(FormatLibrary library) {
  switch (library) {
    case FormatLibrary::Png: return DUOSCOPE_PNG_SONAME;
    case FormatLibrary::Jpeg: return DUOSCOPE_JPEG_SONAME;
    case FormatLibrary::WebP: return DUOSCOPE_WEBP_SONAME;
  }
  return "";
}

// Makes one attempt per library and process and answers later calls from the saved result. Calling
// it before decoding gives a failure back as false and a reason, where a forwarder that finds the
// library not ready would end the program.
bool LoadFormatLibrary(FormatLibrary library, std::string& why) {
  LoadedLibrary& loaded = FormatLibraries.libraries[static_cast<int>(library)];
  if (!loaded.tried) {
    loaded.tried = true;
    const char* soname = FormatLibrarySoname(library);
    // RTLD_NOW resolves the library's own undefined symbols here, so one that cannot be satisfied
    // fails the load and not a call in the middle of a picture. RTLD_LOCAL keeps its symbols out
    // of the lookups of libraries loaded later.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror may return null, and adding a null char pointer to a std::string is undefined,
      // hence the fallback text below.
      const char* error = dlerror();
      loaded.why = std::string("cannot load ") + soname + ": " + (error != nullptr ? error : "not found");
    } else if (const std::string missing = BindAll(library, handle); !missing.empty()) {
      loaded.why = std::string(soname) + " has no " + missing;
      // Pointers already bound may still hold addresses from this handle. They are not used,
      // because ready stays false and Loaded hands out a table only when it is true.
      dlclose(handle);
    } else {
      // The handle is not kept: without a dlclose the library stays mapped, and the bound pointers
      // stay valid.
      loaded.ready = true;
    }
  }
  // Assigned on success too, so whatever text the caller passed in is replaced by an empty string.
  why = loaded.why;
  return loaded.ready;
}

// The calls handed on. A program exports none of its own functions unless
// told to, so the libraries themselves never reach these.
png_infop png_create_info_struct(png_const_structrp png) {
  return Png().png_create_info_struct(png);
}
// The version string goes on unchanged, because libpng compares the caller's header version with
// its own and returns null if they do not fit.
png_structp png_create_read_struct(png_const_charp version, png_voidp errorPointer,
                                                   png_error_ptr errorFunction, png_error_ptr warningFunction) {
  return Png().png_create_read_struct(version, errorPointer, errorFunction, warningFunction);
}
// Cleanup calls pass through Png() as well: with the library not ready, this one would load it or
// end the program, whatever the pointers hold.
void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp endInfo) {
  Png().png_destroy_read_struct(png, info, endInfo);
}
// Control leaves through the error function or a longjmp, straight past this frame. Forwarders
// hold no objects with destructors, which such a jump would skip.
void png_error(png_const_structrp png, png_const_charp message) {
  Png().png_error(png, message);
  // png.h declares the function as not returning, and the compiler may rely on that, so this path
  // must not fall off the end.
  std::abort();  // libpng's png_error never returns
}
png_uint_32 png_get_PLTE(png_const_structrp png, png_inforp info, png_colorp* palette,
                                         int* count) {
  return Png().png_get_PLTE(png, info, palette, count);
}
png_byte png_get_bit_depth(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_bit_depth(png, info);
}
png_byte png_get_channels(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_channels(png, info);
}
png_byte png_get_color_type(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_color_type(png, info);
}
png_uint_32 png_get_image_height(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_image_height(png, info);
}
png_uint_32 png_get_image_width(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_image_width(png, info);
}
png_byte png_get_interlace_type(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_interlace_type(png, info);
}
png_uint_32 png_get_io_chunk_type(png_const_structrp png) { return Png().png_get_io_chunk_type(png); }
png_uint_32 png_get_io_state(png_const_structrp png) { return Png().png_get_io_state(png); }
size_t png_get_rowbytes(png_const_structrp png, png_const_inforp info) {
  return Png().png_get_rowbytes(png, info);
}
void png_image_free(png_imagep image) { Png().png_image_free(image); }
int png_image_write_to_memory(png_imagep image, void* memory,
                                              png_alloc_size_t* PNG_RESTRICT bytes, int convertTo8Bit,
                                              const void* buffer, png_int_32 rowStride, const void* colormap) {
  return Png().png_image_write_to_memory(image, memory, bytes, convertTo8Bit, buffer, rowStride, colormap);
}
void png_longjmp(png_const_structrp png, int value) {
  Png().png_longjmp(png, value);
  std::abort();  // libpng's png_longjmp never returns
}
void png_read_info(png_structrp png, png_inforp info) { Png().png_read_info(png, info); }
void png_read_row(png_structrp png, png_bytep row, png_bytep displayRow) {
  Png().png_read_row(png, row, displayRow);
}
void png_read_update_info(png_structrp png, png_inforp info) {
  Png().png_read_update_info(png, info);
}
void png_set_chunk_malloc_max(png_structrp png, png_alloc_size_t most) {
  Png().png_set_chunk_malloc_max(png, most);
}
void png_set_expand_gray_1_2_4_to_8(png_structrp png) {
  Png().png_set_expand_gray_1_2_4_to_8(png);
}
void png_set_keep_unknown_chunks(png_structrp png, int keep, png_const_bytep chunks, int count) {
  Png().png_set_keep_unknown_chunks(png, keep, chunks, count);
}
// The png_jmpbuf macro expands to this call. The setjmp itself runs in the caller's function, so
// passing through here does not change where a jump lands.
jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr function, size_t size) {
  return Png().png_set_longjmp_fn(png, function, size);
}
void png_set_packing(png_structrp png) { Png().png_set_packing(png); }
void png_set_read_fn(png_structrp png, png_voidp io, png_rw_ptr read) {
  Png().png_set_read_fn(png, io, read);
}
void png_set_scale_16(png_structrp png) { Png().png_set_scale_16(png); }
void png_set_strip_alpha(png_structrp png) { Png().png_set_strip_alpha(png); }
void png_set_user_limits(png_structrp png, png_uint_32 width, png_uint_32 height) {
  Png().png_set_user_limits(png, width, height);
}

// The macro in jpeglib.h supplies the version and struct size the program was built with; libjpeg
// checks both against its own and reports a mismatch through the error manager.
void jpeg_CreateDecompress(j_decompress_ptr info, int version, size_t size) {
  Jpeg().jpeg_CreateDecompress(info, version, size);
}
void jpeg_calc_output_dimensions(j_decompress_ptr info) {
  Jpeg().jpeg_calc_output_dimensions(info);
}
int jpeg_consume_input(j_decompress_ptr info) { return Jpeg().jpeg_consume_input(info); }
void jpeg_destroy_decompress(j_decompress_ptr info) { Jpeg().jpeg_destroy_decompress(info); }
boolean jpeg_finish_output(j_decompress_ptr info) { return Jpeg().jpeg_finish_output(info); }
boolean jpeg_has_multiple_scans(j_decompress_ptr info) {
  return Jpeg().jpeg_has_multiple_scans(info);
}
boolean jpeg_input_complete(j_decompress_ptr info) { return Jpeg().jpeg_input_complete(info); }
int jpeg_read_header(j_decompress_ptr info, boolean requireImage) {
  return Jpeg().jpeg_read_header(info, requireImage);
}
JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION most) {
  return Jpeg().jpeg_read_scanlines(info, rows, most);
}
// Where a source manager's resync_to_restart is set to this name, it holds the forwarder's
// address, and the call goes on through Jpeg() to the library's own routine.
boolean jpeg_resync_to_restart(j_decompress_ptr info, int desired) {
  return Jpeg().jpeg_resync_to_restart(info, desired);
}
void jpeg_set_marker_processor(j_decompress_ptr info, int marker, jpeg_marker_parser_method routine) {
  Jpeg().jpeg_set_marker_processor(info, marker, routine);
}
boolean jpeg_start_decompress(j_decompress_ptr info) {
  return Jpeg().jpeg_start_decompress(info);
}
boolean jpeg_start_output(j_decompress_ptr info, int scan) {
  return Jpeg().jpeg_start_output(info, scan);
}
// The error manager has to be in place before jpeg_CreateDecompress, so this can be the first call
// to reach libjpeg, and then it is the one that loads it.
jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* error) { return Jpeg().jpeg_std_error(error); }

// The header's inline wrapper fills in version with the ABI number the program was built with,
// which lets the library refuse a caller it does not match.
VP8StatusCode WebPGetFeaturesInternal(const uint8_t* data, size_t size,
                                                      WebPBitstreamFeatures* features, int version) {
  return WebP().WebPGetFeaturesInternal(data, size, features, version);
}
VP8StatusCode WebPIAppend(WebPIDecoder* decoder, const uint8_t* data, size_t size) {
  return WebP().WebPIAppend(decoder, data, size);
}
uint8_t* WebPIDecGetRGB(const WebPIDecoder* decoder, int* lastRow, int* width, int* height,
                                        int* stride) {
  return WebP().WebPIDecGetRGB(decoder, lastRow, width, height, stride);
}
WebPIDecoder* WebPIDecode(const uint8_t* data, size_t size, WebPDecoderConfig* config) {
  return WebP().WebPIDecode(data, size, config);
}
void WebPIDelete(WebPIDecoder* decoder) { WebP().WebPIDelete(decoder); }
WebPIDecoder* WebPINewDecoder(WebPDecBuffer* output) { return WebP().WebPINewDecoder(output); }
// Takes the ABI number in the same way; a result of 0 means a mismatch, and the config must not be
// used then.
int WebPInitDecoderConfigInternal(WebPDecoderConfig* config, int version) {
  return WebP().WebPInitDecoderConfigInternal(config, version);
}
