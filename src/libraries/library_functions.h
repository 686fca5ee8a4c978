// Every function of the picture libraries and the terminal's that Duoscope
// calls, with its signature: the one list both forms of src/libraries/ are
// made from.
// Loaded (loaded_libraries.cpp), each entry becomes a pointer looked up in
// the library and a function of the same name and signature that hands the
// call on; linked (linked_libraries.cpp), the calls go to the library
// itself. In both, each entry is checked here against the library's own
// header.
//
//   F(library, return type, name, (parameters), (arguments))
//   N(...)  the same for a function that never returns (libpng's errors)
//
// In the loaded form a call to a function not listed here does not link,
// so nothing reaches a library that is not loaded.
#pragma once

#include <cstddef>
#include <type_traits>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <png.h>
#include <jpeglib.h>
#include <webp/decode.h>
#ifdef DUOSCOPE_TERMINAL_LIBRARIES
#include <chafa.h>
#endif

// The terminal's: libchafa's canvas of symbols and its terminal database,
// and what of GLib the terminal calls itself (the strings libchafa hands
// back, the environment it reads, the writer of libchafa's messages).
#ifdef DUOSCOPE_TERMINAL_LIBRARIES
#define DUOSCOPE_TERMINAL_FUNCTIONS(F, N)                                                                   \
  F(Chafa, ChafaCanvasConfig*, chafa_canvas_config_new, (void), ())                                         \
  F(Chafa, void, chafa_canvas_config_set_bg_color, (ChafaCanvasConfig* config, guint32 color), (config, color)) \
  F(Chafa, void, chafa_canvas_config_set_canvas_mode, (ChafaCanvasConfig* config, ChafaCanvasMode mode),    \
    (config, mode))                                                                                         \
  F(Chafa, void, chafa_canvas_config_set_cell_geometry, (ChafaCanvasConfig* config, gint width, gint height), \
    (config, width, height))                                                                                \
  F(Chafa, void, chafa_canvas_config_set_dither_grain_size,                                                 \
    (ChafaCanvasConfig* config, gint width, gint height), (config, width, height))                          \
  F(Chafa, void, chafa_canvas_config_set_dither_mode, (ChafaCanvasConfig* config, ChafaDitherMode mode),    \
    (config, mode))                                                                                         \
  F(Chafa, void, chafa_canvas_config_set_fg_color, (ChafaCanvasConfig* config, guint32 color), (config, color)) \
  F(Chafa, void, chafa_canvas_config_set_geometry, (ChafaCanvasConfig* config, gint width, gint height),    \
    (config, width, height))                                                                                \
  F(Chafa, void, chafa_canvas_config_set_pixel_mode, (ChafaCanvasConfig* config, ChafaPixelMode mode),      \
    (config, mode))                                                                                         \
  F(Chafa, void, chafa_canvas_config_set_preprocessing_enabled, (ChafaCanvasConfig* config, gboolean on),   \
    (config, on))                                                                                           \
  F(Chafa, void, chafa_canvas_config_set_symbol_map, (ChafaCanvasConfig* config, const ChafaSymbolMap* map), \
    (config, map))                                                                                          \
  F(Chafa, void, chafa_canvas_config_unref, (ChafaCanvasConfig* config), (config))                          \
  F(Chafa, void, chafa_canvas_draw_all_pixels,                                                              \
    (ChafaCanvas* canvas, ChafaPixelType type, const guint8* pixels, gint width, gint height, gint rowStride), \
    (canvas, type, pixels, width, height, rowStride))                                                       \
  F(Chafa, ChafaCanvas*, chafa_canvas_new, (const ChafaCanvasConfig* config), (config))                     \
  F(Chafa, GString*, chafa_canvas_print, (ChafaCanvas* canvas, ChafaTermInfo* info), (canvas, info))        \
  F(Chafa, void, chafa_canvas_unref, (ChafaCanvas* canvas), (canvas))                                       \
  F(Chafa, void, chafa_symbol_map_add_by_tags, (ChafaSymbolMap* map, ChafaSymbolTags tags), (map, tags))    \
  F(Chafa, ChafaSymbolMap*, chafa_symbol_map_new, (void), ())                                               \
  F(Chafa, void, chafa_symbol_map_unref, (ChafaSymbolMap* map), (map))                                      \
  F(Chafa, ChafaTermInfo*, chafa_term_db_detect, (ChafaTermDb* db, gchar** environment), (db, environment)) \
  F(Chafa, ChafaTermDb*, chafa_term_db_get_default, (void), ())                                             \
  F(Chafa, ChafaTermInfo*, chafa_term_db_get_fallback_info, (ChafaTermDb* db), (db))                        \
  F(Chafa, gchar*, chafa_term_info_emit_clear, (const ChafaTermInfo* info, gchar* out), (info, out))        \
  F(Chafa, gchar*, chafa_term_info_emit_cursor_to_pos, (const ChafaTermInfo* info, gchar* out, guint x, guint y), \
    (info, out, x, y))                                                                                      \
  F(Chafa, gchar*, chafa_term_info_emit_reset_attributes, (const ChafaTermInfo* info, gchar* out), (info, out)) \
  F(Chafa, gboolean, chafa_term_info_have_seq, (const ChafaTermInfo* info, ChafaTermSeq seq), (info, seq))  \
  F(Chafa, void, chafa_term_info_unref, (ChafaTermInfo* info), (info))                                      \
                                                                                                            \
  F(GLib, gchar**, g_get_environ, (void), ())                                                               \
  F(GLib, void, g_log_set_writer_func, (GLogWriterFunc writer, gpointer data, GDestroyNotify dataFree),    \
    (writer, data, dataFree))                                                                               \
  F(GLib, GLogWriterOutput, g_log_writer_default,                                                           \
    (GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data), (level, fields, count, data)) \
  F(GLib, gchar*, g_string_free, (GString* string, gboolean freeSegment), (string, freeSegment))            \
  F(GLib, void, g_strfreev, (gchar** strings), (strings))
#else
// A build without the terminal gets an empty list, so the use that closes
// DUOSCOPE_LIBRARY_FUNCTIONS expands to nothing and that list needs no condition of its own. The
// same macro, DUOSCOPE_TERMINAL_LIBRARIES, decides in picture_libraries.h whether PictureLibrary
// has Chafa and GLib, and the two must agree: the loaded form writes each entry's library as
// PictureLibrary::Chafa or PictureLibrary::GLib, which does not compile where the enum lacks them.
// The empty form still takes F and N, since it is called with both.
#define DUOSCOPE_TERMINAL_FUNCTIONS(F, N)
#endif

// F and N are macros the includer passes in, applied to every entry. From png_read_info the loaded
// form makes a pointer member, a dlsym of "png_read_info" and a function whose body is return
// Loaded(PictureLibrary::Png).png_read_info (png, info). So the library must be a PictureLibrary
// enumerator, and the last group must repeat the parameter names in order; the parentheses keep
// each group one macro argument. Names are the functions really called: jpeg_CreateDecompress
// stands behind the macro jpeg_create_decompress. Each entry is also a demand: a library without
// that function is refused whole.
#define DUOSCOPE_LIBRARY_FUNCTIONS(F, N)                                                                    \
  F(Png, png_infop, png_create_info_struct, (png_const_structrp png), (png))                                \
  F(Png, png_structp, png_create_read_struct,                                                               \
    (png_const_charp version, png_voidp errorPointer, png_error_ptr errorFunction,                          \
     png_error_ptr warningFunction),                                                                        \
    (version, errorPointer, errorFunction, warningFunction))                                                \
  F(Png, void, png_destroy_read_struct, (png_structpp png, png_infopp info, png_infopp endInfo),            \
    (png, info, endInfo))                                                                                   \
  N(Png, void, png_error, (png_const_structrp png, png_const_charp message), (png, message))                \
  F(Png, png_uint_32, png_get_PLTE, (png_const_structrp png, png_inforp info, png_colorp* palette, int* count), \
    (png, info, palette, count))                                                                            \
  F(Png, png_byte, png_get_bit_depth, (png_const_structrp png, png_const_inforp info), (png, info))         \
  F(Png, png_byte, png_get_channels, (png_const_structrp png, png_const_inforp info), (png, info))          \
  F(Png, png_byte, png_get_color_type, (png_const_structrp png, png_const_inforp info), (png, info))        \
  F(Png, png_uint_32, png_get_image_height, (png_const_structrp png, png_const_inforp info), (png, info))   \
  F(Png, png_uint_32, png_get_image_width, (png_const_structrp png, png_const_inforp info), (png, info))    \
  F(Png, png_byte, png_get_interlace_type, (png_const_structrp png, png_const_inforp info), (png, info))    \
  F(Png, png_uint_32, png_get_io_chunk_type, (png_const_structrp png), (png))                               \
  F(Png, png_uint_32, png_get_io_state, (png_const_structrp png), (png))                                    \
  F(Png, size_t, png_get_rowbytes, (png_const_structrp png, png_const_inforp info), (png, info))            \
  F(Png, void, png_image_free, (png_imagep image), (image))                                                 \
  F(Png, int, png_image_write_to_memory,                                                                    \
    (png_imagep image, void* memory, png_alloc_size_t* PNG_RESTRICT bytes, int convertTo8Bit,              \
     const void* buffer, png_int_32 rowStride, const void* colormap),                                       \
    (image, memory, bytes, convertTo8Bit, buffer, rowStride, colormap))                                     \
  N(Png, void, png_longjmp, (png_const_structrp png, int value), (png, value))                              \
  F(Png, void, png_read_info, (png_structrp png, png_inforp info), (png, info))                             \
  F(Png, void, png_read_row, (png_structrp png, png_bytep row, png_bytep displayRow), (png, row, displayRow)) \
  F(Png, void, png_read_update_info, (png_structrp png, png_inforp info), (png, info))                      \
  F(Png, void, png_set_chunk_malloc_max, (png_structrp png, png_alloc_size_t most), (png, most))            \
  F(Png, void, png_set_expand_gray_1_2_4_to_8, (png_structrp png), (png))                                   \
  F(Png, void, png_set_keep_unknown_chunks, (png_structrp png, int keep, png_const_bytep chunks, int count), \
    (png, keep, chunks, count))                                                                             \
  F(Png, jmp_buf*, png_set_longjmp_fn, (png_structrp png, png_longjmp_ptr function, size_t size),           \
    (png, function, size))                                                                                  \
  F(Png, void, png_set_packing, (png_structrp png), (png))                                                  \
  F(Png, void, png_set_read_fn, (png_structrp png, png_voidp io, png_rw_ptr read), (png, io, read))         \
  F(Png, void, png_set_scale_16, (png_structrp png), (png))                                                 \
  F(Png, void, png_set_strip_alpha, (png_structrp png), (png))                                              \
  F(Png, void, png_set_user_limits, (png_structrp png, png_uint_32 width, png_uint_32 height),              \
    (png, width, height))                                                                                   \
                                                                                                            \
  F(Jpeg, void, jpeg_CreateDecompress, (j_decompress_ptr info, int version, size_t size), (info, version, size)) \
  F(Jpeg, void, jpeg_calc_output_dimensions, (j_decompress_ptr info), (info))                               \
  F(Jpeg, int, jpeg_consume_input, (j_decompress_ptr info), (info))                                         \
  F(Jpeg, void, jpeg_destroy_decompress, (j_decompress_ptr info), (info))                                   \
  F(Jpeg, boolean, jpeg_finish_output, (j_decompress_ptr info), (info))                                     \
  F(Jpeg, boolean, jpeg_has_multiple_scans, (j_decompress_ptr info), (info))                                \
  F(Jpeg, boolean, jpeg_input_complete, (j_decompress_ptr info), (info))                                    \
  F(Jpeg, int, jpeg_read_header, (j_decompress_ptr info, boolean requireImage), (info, requireImage))       \
  F(Jpeg, JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION most),       \
    (info, rows, most))                                                                                     \
  F(Jpeg, boolean, jpeg_resync_to_restart, (j_decompress_ptr info, int desired), (info, desired))           \
  F(Jpeg, void, jpeg_set_marker_processor,                                                                  \
    (j_decompress_ptr info, int marker, jpeg_marker_parser_method routine), (info, marker, routine))        \
  F(Jpeg, boolean, jpeg_start_decompress, (j_decompress_ptr info), (info))                                  \
  F(Jpeg, boolean, jpeg_start_output, (j_decompress_ptr info, int scan), (info, scan))                      \
  F(Jpeg, jpeg_error_mgr*, jpeg_std_error, (jpeg_error_mgr* error), (error))                                \
                                                                                                            \
  F(WebP, VP8StatusCode, WebPGetFeaturesInternal,                                                           \
    (const uint8_t* data, size_t size, WebPBitstreamFeatures* features, int version),                      \
    (data, size, features, version))                                                                        \
  F(WebP, VP8StatusCode, WebPIAppend, (WebPIDecoder* decoder, const uint8_t* data, size_t size),            \
    (decoder, data, size))                                                                                  \
  F(WebP, uint8_t*, WebPIDecGetRGB,                                                                         \
    (const WebPIDecoder* decoder, int* lastRow, int* width, int* height, int* stride),                     \
    (decoder, lastRow, width, height, stride))                                                              \
  F(WebP, WebPIDecoder*, WebPIDecode, (const uint8_t* data, size_t size, WebPDecoderConfig* config),        \
    (data, size, config))                                                                                   \
  F(WebP, void, WebPIDelete, (WebPIDecoder* decoder), (decoder))                                            \
  F(WebP, WebPIDecoder*, WebPINewDecoder, (WebPDecBuffer* output), (output))                                \
  F(WebP, int, WebPInitDecoderConfigInternal, (WebPDecoderConfig* config, int version), (config, version))  \
                                                                                                            \
  DUOSCOPE_TERMINAL_FUNCTIONS(F, N)

// Note: compared as pointers, since one compiler counts libpng's noreturn
// as part of a function's type and another does not.
#define DUOSCOPE_CHECK_SIGNATURE(library, result, name, parameters, arguments) \
  static_assert(std::is_convertible_v<decltype(&::name), result(*) parameters>, \
                #name " is listed with a signature its header does not give it");
// Expands to one static_assert an entry, in every file that includes this header. For
// png_read_info the listed parts form void(*)(png_structrp png, png_inforp info), and the address
// of the header's function must convert to it, so a different parameter or return type stops the
// build with the function's name in the message. N entries get the same check, as their return
// type is listed too. The functions are named only inside decltype, which is never evaluated, so
// the check itself calls nothing and needs no library at link time. The macro brings its own
// semicolon, so none follows here.
DUOSCOPE_LIBRARY_FUNCTIONS(DUOSCOPE_CHECK_SIGNATURE, DUOSCOPE_CHECK_SIGNATURE)
#undef DUOSCOPE_CHECK_SIGNATURE
