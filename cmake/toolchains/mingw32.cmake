# Cross-build for Windows with Debian's mingw-w64 (i686-w64-mingw32).
#
#   cmake --preset mingw32      (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw32.cmake)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MSGFILTER_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
