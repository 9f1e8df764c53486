# Product settings. Each is a cache variable with a documented default; override with -D<NAME>=<value>.
set(VELQUIST_UPDATE_HOST "www.brellik.com" CACHE STRING
    "Host (or host:port) that serves ftp/velquist.ver and ftp/bin/Velquist; the environment variable of the same name overrides it at run time")
set(VELQUIST_SUPPORT_EMAIL "support@brellik.com" CACHE STRING "Address of the bug-report and feature-request mails")
set(VELQUIST_DONATE_HOST "www.paypal.com" CACHE STRING "Host of the donation page")
set(VELQUIST_DONATE_BUTTON_ID "QXPGJUBHL6RWN" CACHE STRING "Hosted button id of the donation page")
set(VELQUIST_CREDENTIAL_KEY "Velquist-Brellik-2008-key!" CACHE STRING
    "Key of the earlier, scrambled form of stored proxy credentials (26 printable bytes)")
set(VELQUIST_UPDATE_PUBLIC_KEY "RWRxsxIfmqs+W1P8N2PjBRPi2L3wf9yknLm3aE9JFig86Fajc2rp9da5" CACHE STRING
    "Base64 line of the minisign public key that signs releases (the second line of the file minisign -G writes)")
set(VELQUIST_APP_TITLE "Velquist by Brellik Software" CACHE STRING "Application title: the product name followed by an author credit")
set(VELQUIST_MAX_DOWNLOAD_MIB 64 CACHE STRING
    "Largest update download accepted, in MiB: a few times a real build, refused before anything is written")

string(LENGTH "${VELQUIST_CREDENTIAL_KEY}" _keylen)
if(NOT _keylen EQUAL 26)
    message(FATAL_ERROR "VELQUIST_CREDENTIAL_KEY must be 26 printable bytes, it has ${_keylen}")
endif()
if(NOT VELQUIST_UPDATE_PUBLIC_KEY MATCHES "^RW[A-Za-z0-9+/]+$")
    message(FATAL_ERROR "VELQUIST_UPDATE_PUBLIC_KEY must be the base64 line of a minisign public key (RW...)")
endif()
if(NOT VELQUIST_MAX_DOWNLOAD_MIB MATCHES "^[1-9][0-9]?[0-9]?[0-9]?$" OR VELQUIST_MAX_DOWNLOAD_MIB GREATER 2047)
    message(FATAL_ERROR "VELQUIST_MAX_DOWNLOAD_MIB must be a whole number of MiB from 1 to 2047")
endif()
if(NOT VELQUIST_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "VELQUIST_VERSION must have four fields, like 1.0.0.6")
endif()
set(VELQUIST_VERSION_MAJOR ${CMAKE_MATCH_1})
set(VELQUIST_VERSION_MINOR ${CMAKE_MATCH_2})
set(VELQUIST_VERSION_BUILD ${CMAKE_MATCH_3})
set(VELQUIST_VERSION_REVISION ${CMAKE_MATCH_4})
foreach(_f MAJOR MINOR BUILD REVISION)
    if(VELQUIST_VERSION_${_f} GREATER 65535)
        message(FATAL_ERROR "VELQUIST_VERSION field ${_f} is above 65535")
    endif()
endforeach()

# Program files carry the platform's extension: Velquist.exe and VelquistDownload.exe on Windows.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(VELQUIST_PROGRAM_SUFFIX ".exe")
else()
    set(VELQUIST_PROGRAM_SUFFIX "")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/VelquistConfig.h.in ${CMAKE_BINARY_DIR}/generated/VelquistConfig.h @ONLY)
