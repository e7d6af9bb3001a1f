# The manual pages rendered as plain UTF-8 text: share/doc/varnex holds
# them beside the README, and the Windows package (Windows has no man) holds
# them as Windows documents.
#
#   varnex_manual_texts(OUT_VAR DIRECTORY [WINDOWS])
#
# adds the commands that render docs/varnex.1 and docs/varnex-tool.1 into
# DIRECTORY below the build directory and sets OUT_VAR to the two files.
# WINDOWS renders the pages' Windows variant (the register windows) and makes
# each a Windows document (cmake/windows_document.cmake). Needs groff
# (Debian package groff-base).

find_program(VARNEX_GROFF groff)

function(varnex_manual_texts out_var directory)
  cmake_parse_arguments(arg "WINDOWS" "" "" ${ARGN})
  if(NOT VARNEX_GROFF)
    message(FATAL_ERROR "groff (Debian package groff-base) renders the manual pages as text")
  endif()
  set(windows 0)
  if(arg_WINDOWS)
    set(windows 1)
  endif()
  set(texts "")
  foreach(page varnex varnex-tool)
    set(source ${PROJECT_SOURCE_DIR}/docs/${page}.1)
    set(text ${CMAKE_BINARY_DIR}/${directory}/${page}.txt)
    # -K utf8: the pages are UTF-8 (their Japanese message texts).
    # -P-cbou: plain characters, no escape sequences or overstriking for bold
    # and underline.
    set(render ${VARNEX_GROFF} -K utf8 -man -Tutf8 -P-cbou -rwindows=${windows} ${source})
    if(arg_WINDOWS)
      add_custom_command(
        OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${directory}
        COMMAND ${render} > ${text}.unix
        COMMAND ${CMAKE_COMMAND} -DIN=${text}.unix -DOUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/windows_document.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/windows_document.cmake
        COMMENT "Rendering the manual page ${page}.1 as a Windows text"
        VERBATIM)
    else()
      add_custom_command(
        OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${directory}
        COMMAND ${render} > ${text}
        DEPENDS ${source}
        COMMENT "Rendering the manual page ${page}.1 as text"
        VERBATIM)
    endif()
    list(APPEND texts ${text})
  endforeach()
  set(${out_var} ${texts} PARENT_SCOPE)
endfunction()
