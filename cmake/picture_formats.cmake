# The picture formats as the build needs them, read off the rows of the
# table the programs are built with (src/loading/picture_format_table.h):
#   DUOSCOPE_PICTURE_MIME_TYPES  "image/gif;image/png;..." for the desktop entry
#   DUOSCOPE_FUZZ_TARGETS        "load_fuzzer:0;png_fuzzer:1;...": each reader's
#                                fuzzer and its PictureFormat (the row's place)
# A row that does not read as one is an error here rather than a format
# left out of the desktop entry or the fuzzers.
set(DUOSCOPE_PICTURE_FORMAT_TABLE ${CMAKE_CURRENT_LIST_DIR}/../src/loading/picture_format_table.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUOSCOPE_PICTURE_FORMAT_TABLE})
file(READ ${DUOSCOPE_PICTURE_FORMAT_TABLE} duoscope_format_text)
# The macro's line ends go first: a backslash before the list's separator
# would join two rows into one.
string(REPLACE "\\\n" "\n" duoscope_format_text "${duoscope_format_text}")
string(REGEX MATCHALL "\n *ROW\\([^\n]*" duoscope_format_rows "${duoscope_format_text}")
set(DUOSCOPE_PICTURE_MIME_TYPES "")
set(DUOSCOPE_FUZZ_TARGETS "")
set(duoscope_format_number 0)
foreach(row IN LISTS duoscope_format_rows)
  if(NOT row MATCHES "^\n  ROW\\([A-Za-z0-9]+, +\"[^\"]+\", +\"([a-z]+/[a-z0-9.+-]+)\", +([a-z0-9_]+), .*\\) *$")
    message(FATAL_ERROR "${DUOSCOPE_PICTURE_FORMAT_TABLE}: a row that does not read as one (a row on one "
                        "line: format, \"name\", \"MIME type\", fuzz target, ...): ${row}")
  endif()
  string(APPEND DUOSCOPE_PICTURE_MIME_TYPES "${CMAKE_MATCH_1};")
  list(APPEND DUOSCOPE_FUZZ_TARGETS "${CMAKE_MATCH_2}:${duoscope_format_number}")
  math(EXPR duoscope_format_number "${duoscope_format_number} + 1")
endforeach()
if(duoscope_format_number EQUAL 0)
  message(FATAL_ERROR "${DUOSCOPE_PICTURE_FORMAT_TABLE}: no rows found")
endif()
