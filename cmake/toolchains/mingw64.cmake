# Cross-build for Windows with Debian's mingw-w64 (x86_64-w64-mingw32).
#
#   cmake --preset mingw64      (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw64.cmake)
#
# The win32 thread model of the compilers: nothing built here needs POSIX
# threads, and it keeps libwinpthread out of every import table.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MSGFILTER_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${MSGFILTER_MINGW_TRIPLET}-gcc-win32 ${MSGFILTER_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MSGFILTER_MINGW_TRIPLET}-g++-win32 ${MSGFILTER_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MSGFILTER_MINGW_TRIPLET}-windres)
find_program(CMAKE_OBJDUMP NAMES ${MSGFILTER_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGFILTER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime goes into each binary, so that a DLL or test program loads
# from any folder without libgcc or libstdc++ DLLs beside it.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine.
find_program(MSGFILTER_WINE NAMES wine)
if(MSGFILTER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGFILTER_WINE})
endif()
