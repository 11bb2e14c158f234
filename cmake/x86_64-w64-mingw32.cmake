# Cross build for 64-bit Windows with Debian's MinGW-w64.
# Use: cmake -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix flavour: its libstdc++ has std::thread and std::mutex; the
# -win32 one does not.
set(_dz_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_dz_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_dz_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_dz_triplet}-windres)

# Headers and libraries come from the MinGW sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_dz_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so the .exe runs on a machine
# that has none of MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Test programs (add_test of a target, gtest_discover_tests) run under Wine.
# Debian keeps wine64 off PATH; -DDZ_WINE64=/other/wine64 points elsewhere.
find_program(DZ_WINE64 NAMES wine64 HINTS /usr/lib/wine DOC "wine64 that runs the cross-built tests")
if(DZ_WINE64 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DZ_WINE64})
endif()
