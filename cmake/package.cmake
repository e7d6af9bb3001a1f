# The Windows package, varnex-VERSION-win64.zip: varnex.exe, varnex-tool.exe,
# README.md and the manual pages rendered as UTF-8 text, side by side in one
# folder, to be unpacked anywhere. Windows has no man, so the page goes in
# rendered; the bin/ and share/man/ layout of `cmake --install` stays out.
#
#   cmake --build --preset windows --target package
#
# The top CMakeLists.txt includes this file only in a cross build for Windows.

find_program(VARNEX_GROFF groff)
if(NOT VARNEX_GROFF)
  message(FATAL_ERROR "groff (Debian package groff-base) renders the manual page of the Windows package")
endif()

# -K utf8: the page is UTF-8 (its Japanese message texts). -P-cbou: plain
# characters, no escape sequences or overstriking for bold and underline.
set(varnex_manual_texts "")
foreach(page varnex varnex-tool)
  set(text ${CMAKE_BINARY_DIR}/${page}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${VARNEX_GROFF} -K utf8 -man -Tutf8 -P-cbou ${PROJECT_SOURCE_DIR}/docs/${page}.1 > ${text}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
    COMMENT "Rendering the manual page ${page}.1 as text"
    VERBATIM)
  list(APPEND varnex_manual_texts ${text})
endforeach()
add_custom_target(varnex_manual_text ALL DEPENDS ${varnex_manual_texts})

# A component of their own, which the package takes alone and which a plain
# cmake --install leaves out.
install(TARGETS ${VARNEX_PROGRAMS} RUNTIME DESTINATION . COMPONENT windows_package EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${varnex_manual_texts}
        DESTINATION . COMPONENT windows_package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME varnex)
set(CPACK_PACKAGE_VENDOR varnex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME varnex-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Only that component goes in (build directory, project, component, folder).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows_package;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
