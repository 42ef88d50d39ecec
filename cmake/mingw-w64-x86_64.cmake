# Cross-builds Veltrad for 64-bit Windows with Debian's mingw-w64 compilers.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix variant gives std::thread and friends through winpthreads. Everything is linked
# statically, so the executables run under Wine or on Windows without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRAD_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRAD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRAD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRAD_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRAD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes and winpthreads.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test discovery runs the test executables at build time; Wine runs them.
find_program(VELTRAD_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VELTRAD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRAD_WINE})
endif()
