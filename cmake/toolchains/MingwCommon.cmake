# Shared part of the mingw-w64 toolchains; the including file sets VELQUIST_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
# The posix thread model gives std::thread and std::mutex; everything is linked statically, so the programs
# need no runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VELQUIST_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELQUIST_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELQUIST_MINGW_TRIPLET}-windres)

# libsodium comes from the prefix that tools/build-mingw-libsodium.sh builds, named by the Debian version of
# libsodium-dev; the newest one there is taken when that version cannot be asked for.
set(VELQUIST_MINGW_ROOT "$ENV{VELQUIST_MINGW_ROOT}")
if(NOT VELQUIST_MINGW_ROOT)
    set(VELQUIST_MINGW_ROOT /opt/velquist-mingw)
endif()
execute_process(COMMAND dpkg-query -W -f=\${Version} libsodium-dev OUTPUT_VARIABLE _velquist_sodium_debver
                ERROR_QUIET RESULT_VARIABLE _velquist_dpkg_result)
if(_velquist_dpkg_result EQUAL 0 AND EXISTS "${VELQUIST_MINGW_ROOT}/libsodium-${_velquist_sodium_debver}/${VELQUIST_MINGW_TRIPLET}")
    set(VELQUIST_SODIUM_PREFIX "${VELQUIST_MINGW_ROOT}/libsodium-${_velquist_sodium_debver}/${VELQUIST_MINGW_TRIPLET}")
else()
    file(GLOB _velquist_sodium_prefixes LIST_DIRECTORIES true "${VELQUIST_MINGW_ROOT}/libsodium-*/${VELQUIST_MINGW_TRIPLET}")
    list(SORT _velquist_sodium_prefixes COMPARE NATURAL ORDER DESCENDING)
    list(GET _velquist_sodium_prefixes 0 VELQUIST_SODIUM_PREFIX)
endif()
if(NOT VELQUIST_SODIUM_PREFIX OR NOT EXISTS "${VELQUIST_SODIUM_PREFIX}/lib/pkgconfig/libsodium.pc")
    message(FATAL_ERROR "No libsodium for ${VELQUIST_MINGW_TRIPLET} under ${VELQUIST_MINGW_ROOT}: "
                        "run tools/build-mingw-libsodium.sh ${VELQUIST_MINGW_TRIPLET} first")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${VELQUIST_MINGW_TRIPLET} ${VELQUIST_SODIUM_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross prefix, never the build machine's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${VELQUIST_SODIUM_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# try_compile reads this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELQUIST_MINGW_TRIPLET VELQUIST_MINGW_ROOT)
