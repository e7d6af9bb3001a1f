# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, the
# variant with POSIX threads (g++-mingw-w64-x86-64-posix).
#
# Executables link statically: they import only system DLLs (KERNEL32,
# msvcrt and the like), none of the compiler's runtime DLLs. Targets run
# under wine64, so that ctest and test discovery can start them here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNEX_MINGW_TRIPLE}-windres)

# Libraries and headers come from the target's root only; programs (groff,
# the emulator) from the build host.
set(CMAKE_FIND_ROOT_PATH /usr/${VARNEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLL of the compiler's runtime (libstdc++, libgcc, libwinpthread) beside
# the executable: everything but the system's DLLs is linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian installs wine64 outside PATH (package wine64: /usr/lib/wine/wine64;
# the package wine adds /usr/bin/wine). The environment variable WINE64, at
# the first configure, names another one.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(DEFINED ENV{WINE64})
    set(VARNEX_WINE64 "$ENV{WINE64}")
  elseif(EXISTS /usr/lib/wine/wine64)
    set(VARNEX_WINE64 /usr/lib/wine/wine64)
  else()
    find_program(VARNEX_WINE64 NAMES wine64 wine)
  endif()
  # wine_run.sh starts it and says what is known of a run that fails
  # without a byte of output.
  get_filename_component(VARNEX_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_run.sh" ABSOLUTE)
  if(VARNEX_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${VARNEX_WINE_RUN};${VARNEX_WINE64}" CACHE STRING
        "Runs the Windows executables on the build host")
  endif()
endif()

# gtest_discover_tests lists the tests when ctest runs rather than at build
# time: the build then starts no wine, and the listing runs under the wine
# server that the test stage keeps up (scripts/windows_stage.sh).
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
