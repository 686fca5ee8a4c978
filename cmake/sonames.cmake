# The soname a shared library is loaded by, read from its dynamic section
# (the development link libpng.so names libpng16.so.16 there).
function(duoscope_soname library_list out)
  list(GET library_list 0 library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump ERROR_VARIABLE dump_error
                  RESULT_VARIABLE status)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "cannot read the soname of ${library}: ${dump_error}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  message(STATUS "${library} is loaded as ${CMAKE_MATCH_1}")
endfunction()
