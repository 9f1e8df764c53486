# Delay-load import libraries for the system DLLs that are not KnownDLLs. A program linked against these
# loads such a DLL at its first call, through the delay-load helper (in libmingwex, linked by default), instead of at start, where
# the loader would look in the program's own folder first. The program's hook (src/gui/win32/SystemLibraries.cpp)
# then takes the DLL from the system folder only.
#
# velquist_delay_import_library(<dll>) makes the imported target velquist::delay_<dll> from the toolchain's
# own import library lib<dll>.a: its function names go through a .def file to dlltool --output-delaylib.
function(velquist_delay_import_library dll)
    set(_target velquist::delay_${dll})
    if(TARGET ${_target})
        return()
    endif()
    find_library(_import_${dll} NAMES lib${dll}.a NO_CACHE REQUIRED)
    set(_dir ${CMAKE_BINARY_DIR}/delay-imports)
    set(_def ${_dir}/${dll}.def)
    set(_lib ${_dir}/lib${dll}_delay.a)
    file(MAKE_DIRECTORY ${_dir})
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${_import_${dll}} OUTPUT_VARIABLE _symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    # The functions are the text symbols; 32-bit names carry the C prefix "_" and the stdcall "@n".
    string(REGEX MATCHALL "[^\n]* T [^\n]*" _lines "${_symbols}")
    set(_exports "")
    foreach(_line IN LISTS _lines)
        string(REGEX REPLACE ".* T " "" _name "${_line}")
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            string(REGEX REPLACE "^_" "" _name "${_name}")
        endif()
        list(APPEND _exports "${_name}")
    endforeach()
    list(REMOVE_DUPLICATES _exports)
    if(NOT _exports)
        message(FATAL_ERROR "No functions found in ${_import_${dll}}")
    endif()
    list(JOIN _exports "\n    " _body)
    string(TOUPPER ${dll} _upper)
    file(WRITE ${_def} "LIBRARY ${_upper}.dll\nEXPORTS\n    ${_body}\n")
    # --kill-at: the 32-bit DLLs export their names without the "@n".
    execute_process(COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${_def} --dllname ${_upper}.dll
                            --output-delaylib ${_lib}
                    WORKING_DIRECTORY ${_dir} COMMAND_ERROR_IS_FATAL ANY)
    add_library(${_target} STATIC IMPORTED GLOBAL)
    set_target_properties(${_target} PROPERTIES IMPORTED_LOCATION ${_lib})
endfunction()
