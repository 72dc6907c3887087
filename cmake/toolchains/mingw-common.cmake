# What both Windows cross-builds share; included by mingw32.cmake and
# mingw64.cmake after they set CMAKE_SYSTEM_PROCESSOR and
# MSGFILTER_MINGW_TRIPLET.
#
# The compilers of the posix thread model: GoogleTest needs std::mutex, which
# the win32 model of GCC 12 lacks. Everything links its runtime statically, so
# libwinpthread, like libgcc and libstdc++, is in no import table.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${MSGFILTER_MINGW_TRIPLET}-gcc-posix ${MSGFILTER_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MSGFILTER_MINGW_TRIPLET}-g++-posix ${MSGFILTER_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MSGFILTER_MINGW_TRIPLET}-windres)
find_program(CMAKE_OBJDUMP NAMES ${MSGFILTER_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGFILTER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime goes into each binary, so that a DLL or test program
# loads from any folder without libgcc, libstdc++ or libwinpthread DLLs beside
# it. Only system DLLs stay imports.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
find_program(MSGFILTER_WINE NAMES wine)
if(MSGFILTER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGFILTER_WINE})
endif()
