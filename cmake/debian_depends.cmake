# The package dependencies of libraries the programs load with dlopen, which
# dpkg-shlibdeps cannot see: each library's owner is asked for its shlibs
# entry, the same line dpkg-shlibdeps would have used had it been linked
# ("libpng16 16 libpng16-16 (>= 1.6.2-1)" gives "libpng16-16 (>= 1.6.2-1)").
# Off Debian (no dpkg-query) the list stays empty, with a warning.
function(duoscope_debian_depends out)
  set(depends "")
  foreach(pair ${ARGN})  # "library path=soname"; the path may be a list, its first is taken
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 library)
    list(GET pair -1 soname)
    get_filename_component(real "${library}" REALPATH)
    get_filename_component(real_name "${real}" NAME)
    get_filename_component(real_dir "${real}" DIRECTORY)
    set(owner "")
    # With /lib merged into /usr/lib, dpkg knows the file under one of them.
    string(REGEX REPLACE "^/usr/lib/" "/lib/" other_dir "${real_dir}")
    foreach(dir "${real_dir}" "${other_dir}")
      execute_process(COMMAND dpkg-query -S "${dir}/${real_name}" OUTPUT_VARIABLE found
                      RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0)
        string(REGEX MATCH "^[^:]+:[^:]+" owner "${found}")
        break()
      endif()
    endforeach()
    string(REGEX MATCH "^(.+)\\.so\\.([^.]+)" matched "${soname}")
    set(entry "")
    if(owner AND matched)
      execute_process(COMMAND dpkg-query --control-show "${owner}" shlibs OUTPUT_VARIABLE shlibs ERROR_QUIET)
      string(REGEX MATCH "(^|\n)${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ([^\n]+)" line "${shlibs}")
      set(entry "${CMAKE_MATCH_2}")
    endif()
    if(entry)
      list(APPEND depends "${entry}")
    else()
      message(WARNING "no Debian package found for ${soname} (${real}); the .deb will not depend on it")
    endif()
  endforeach()
  list(JOIN depends ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
