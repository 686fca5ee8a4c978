# One library of src/libraries/, as the build needs it:
#   duoscope_picture_library(NAME TARGET LIBRARY_FILES [TERMINAL])
# NAME is its PictureLibrary (Png), TARGET the imported target to link it
# by, LIBRARY_FILES what its find module found (the first is taken). Appends
# the target to DUOSCOPE_PICTURE_LIBRARY_TARGETS (TERMINAL: to
# DUOSCOPE_TERMINAL_LIBRARY_TARGETS, for a library only the terminal calls,
# so that the linked form links it into the terminal alone), its soname as
# the definition DUOSCOPE_SONAME_NAME to DUOSCOPE_PICTURE_LIBRARY_SONAMES and
# "file=soname" to DUOSCOPE_PICTURE_LIBRARY_FILES (for the package's
# dependencies).
include(${CMAKE_CURRENT_LIST_DIR}/sonames.cmake)

function(duoscope_picture_library name target library_files)
  duoscope_soname("${library_files}" soname)
  list(GET library_files 0 file)
  set(targets DUOSCOPE_PICTURE_LIBRARY_TARGETS)
  if(ARGV3 STREQUAL "TERMINAL")
    set(targets DUOSCOPE_TERMINAL_LIBRARY_TARGETS)
  endif()
  set(${targets} ${${targets}} ${target} PARENT_SCOPE)
  set(DUOSCOPE_PICTURE_LIBRARY_SONAMES ${DUOSCOPE_PICTURE_LIBRARY_SONAMES} DUOSCOPE_SONAME_${name}="${soname}"
      PARENT_SCOPE)
  set(DUOSCOPE_PICTURE_LIBRARY_FILES ${DUOSCOPE_PICTURE_LIBRARY_FILES} "${file}=${soname}" PARENT_SCOPE)
endfunction()
