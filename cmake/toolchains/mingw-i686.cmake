# Cross build for 32-bit Windows with mingw-w64 (Debian's i686-w64-mingw32 compilers, posix threads).
set(VELQUIST_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
