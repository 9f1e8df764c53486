# One INTERFACE target carries the warnings, definitions and sanitizer flags for every target of the project.
add_library(velquist_options INTERFACE)
target_compile_options(velquist_options INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Wshadow)
target_compile_definitions(velquist_options INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(VELQUIST_WERROR OR DEFINED ENV{CI})
    target_compile_options(velquist_options INTERFACE -Werror)
endif()
if(VELQUIST_SANITIZE)
    string(REPLACE ";" "," _san "${VELQUIST_SANITIZE}")
    target_compile_options(velquist_options INTERFACE -fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(velquist_options INTERFACE -fsanitize=${_san})
endif()
if(VELQUIST_FUZZ)
    # Coverage for libFuzzer in every target; the harnesses add the fuzzer's main.
    target_compile_options(velquist_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    target_link_options(velquist_options INTERFACE -fsanitize=address,undefined)
endif()
