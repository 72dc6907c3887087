# Cross-build for Windows with Debian's mingw-w64 (x86_64-w64-mingw32).
#
#   cmake --preset mingw64      (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw64.cmake)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MSGFILTER_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
