# Cross build for 64-bit Windows with mingw-w64 (Debian's x86_64-w64-mingw32 compilers, posix threads).
set(VELQUIST_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
