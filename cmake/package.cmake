# The Windows package, varnex-VERSION-win64.zip: varnex.exe, varnex-tool.exe,
# a README for Windows and the manual pages in their Windows variant as text
# (Windows has no man), side by side in one folder, to be unpacked anywhere.
# The texts are Windows documents (CR LF, a byte-order mark); the bin/ and
# share/ layout of `cmake --install` stays out.
#
#   cmake --build --preset windows --target package
#
# The top CMakeLists.txt includes this file only in a cross build for Windows.

varnex_manual_texts(varnex_manual_texts windows-package WINDOWS)
set(varnex_windows_readme ${CMAKE_BINARY_DIR}/windows-package/README.txt)
add_custom_command(
  OUTPUT ${varnex_windows_readme}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/docs/windows/README.txt -DOUT=${varnex_windows_readme}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_document.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows/README.txt ${PROJECT_SOURCE_DIR}/cmake/windows_document.cmake
  COMMENT "Making the README of the Windows package"
  VERBATIM)
add_custom_target(varnex_windows_documents ALL DEPENDS ${varnex_manual_texts} ${varnex_windows_readme})

# A component of their own, which the package takes alone and which a plain
# cmake --install leaves out.
install(TARGETS ${VARNEX_PROGRAMS} RUNTIME DESTINATION . COMPONENT windows_package EXCLUDE_FROM_ALL)
install(FILES ${varnex_windows_readme} ${varnex_manual_texts}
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
