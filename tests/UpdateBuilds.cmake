# Two builds of the program for the update's end-to-end tests, both trusting the test key of tests/keys:
# the "installed" one at this build's version, and a "newer" one whose revision is one higher. They are
# built from these sources with this build's type and sanitizers, each in a build folder of its own.
# They run one after the other (Ninja's console pool), each with VELQUIST_E2E_JOBS jobs, so that they do not
# multiply the job count that the outer build was given.
include(ExternalProject)

if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    set(_default_jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
    cmake_host_system_information(RESULT _default_jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(VELQUIST_E2E_JOBS ${_default_jobs} CACHE STRING "Parallel jobs of each program build for the end-to-end tests")

file(STRINGS ${PROJECT_SOURCE_DIR}/tests/keys/test.pub _test_key REGEX "^RW")
math(EXPR _newer_revision "${VELQUIST_VERSION_REVISION} + 1")
set(_newer_version "${VELQUIST_VERSION_MAJOR}.${VELQUIST_VERSION_MINOR}.${VELQUIST_VERSION_BUILD}.${_newer_revision}")

# A cross build hands its toolchain on.
set(_toolchain_args)
if(CMAKE_TOOLCHAIN_FILE)
    set(_toolchain_args -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE})
endif()

# On Windows each build comes with its installer, as a release does: the older one is installed by it.
set(_targets Velquist)
if(VELQUIST_PLATFORM STREQUAL "windows")
    set(_targets Velquist velquist_installer)
endif()
foreach(_variant installed newer)
    if(_variant STREQUAL "installed")
        set(_version ${VELQUIST_VERSION})
    else()
        set(_version ${_newer_version})
    endif()
    set(_dir ${CMAKE_BINARY_DIR}/e2e-builds/${_variant})
    ExternalProject_Add(velquist_e2e_${_variant}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${_dir}
        CMAKE_GENERATOR Ninja
        CMAKE_CACHE_ARGS
            -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
            ${_toolchain_args}
            -DCMAKE_CXX_COMPILER_LAUNCHER:STRING=${CMAKE_CXX_COMPILER_LAUNCHER}
            -DVELQUIST_SANITIZE:STRING=${VELQUIST_SANITIZE}
            -DVELQUIST_WERROR:BOOL=${VELQUIST_WERROR}
            -DVELQUIST_TESTS:BOOL=OFF
            -DVELQUIST_VERSION:STRING=${_version}
            -DVELQUIST_UPDATE_PUBLIC_KEY:STRING=${_test_key}
            -DCMAKE_EXE_LINKER_FLAGS_RELEASE:STRING=${CMAKE_EXE_LINKER_FLAGS_RELEASE}
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${_dir} --target ${_targets} --parallel ${VELQUIST_E2E_JOBS}
        BUILD_ALWAYS ON
        USES_TERMINAL_BUILD ON
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${_dir}/bin/Velquist${CMAKE_EXECUTABLE_SUFFIX})
    set(VELQUIST_E2E_${_variant}_PROGRAM ${_dir}/bin/Velquist${CMAKE_EXECUTABLE_SUFFIX})
    set(VELQUIST_E2E_${_variant}_SETUP ${_dir}/bin/VelquistSetup-${_version}.exe)
endforeach()
set(VELQUIST_E2E_NEWER_VERSION ${_newer_version})
