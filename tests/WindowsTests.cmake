# The Windows tests run under Wine. The fixture velquist_windows starts nginx and an authenticating squid on
# loopback before them (their ports and web root in servers.txt, read through Wine's Z: drive), and stops
# those after them, so that no server outlives the run.
set(_servers_dir ${CMAKE_BINARY_DIR}/windows-servers)
# The tests of windows run under a private X display, most of them also in a Wine prefix of their own.
set(_with_display ${CMAKE_CURRENT_SOURCE_DIR}/support/windows/with-display.sh)
set(_in_own_prefix ${CMAKE_CURRENT_SOURCE_DIR}/support/windows/in-own-prefix.sh)
# The platform tests are the debug build's share (VELQUIST_TEST_SCOPE), the program's end-to-end tests below
# the release build's.
if(VELQUIST_UNIT_TESTS)
velquist_test_program(velquist_platform_tests platform/windows LIBS velquist_platform
                      ENV "VELQUIST_TEST_SERVERS=Z:${_servers_dir}/servers.txt")
add_executable(velquist_test_sleeper platform/windows/helper/Sleeper.cpp)
target_link_libraries(velquist_test_sleeper PRIVATE velquist_options)
target_link_options(velquist_test_sleeper PRIVATE -municode)
add_dependencies(velquist_platform_tests velquist_test_sleeper)
target_compile_definitions(velquist_platform_tests PRIVATE
    VELQUIST_TEST_SLEEPER="$<TARGET_FILE_NAME:velquist_test_sleeper>")

add_test(NAME windows.servers.start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/servers.sh start ${_servers_dir})
add_test(NAME windows.servers.stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/servers.sh stop ${_servers_dir})
set_tests_properties(windows.servers.start PROPERTIES FIXTURES_SETUP velquist_windows)
set_tests_properties(windows.servers.stop PROPERTIES FIXTURES_CLEANUP velquist_windows)

# The prefix's Wine server is stopped by whoever started it (tools/test.sh), after ctest: as a fixture
# cleanup it could run while tests discovered at test time were still running under it.
target_link_libraries(velquist_platform_tests PRIVATE ws2_32)
endif() # VELQUIST_UNIT_TESTS

# The program end to end under Wine, as a user meets it: each script runs in a Wine prefix of its own with a
# private X display, driving the windows with xdotool. The schedule runs the tests' build of the program,
# whose power-off records the request (RecordingExitWindows.cpp) instead of calling ExitWindowsEx.
if(TARGET Velquist AND VELQUIST_E2E_UNDER_WINE)
    add_executable(velquist_recording_program WIN32 e2e/windows/RecordingExitWindows.cpp)
    target_link_libraries(velquist_recording_program PRIVATE velquist_program_main velquist_gui velquist_resources)
    target_link_options(velquist_recording_program PRIVATE -municode)
    add_executable(velquist_e2e_probe e2e/windows/E2eProbe.cpp)
    target_link_libraries(velquist_e2e_probe PRIVATE velquist_options velquist_resource_ids user32)
    target_link_options(velquist_e2e_probe PRIVATE -municode)

    # The shipped program powers off for real: the recorder, and the variable that names its file, are only in
    # the tests' build.
    add_test(NAME ShippedProgramHasNoPowerOffRecorder
             COMMAND sh -c "strings -el \"$1\" | grep -q VELQUIST_POWEROFF_RECORD && ! strings -el \"$0\" | grep -q VELQUIST_POWEROFF_RECORD"
                     $<TARGET_FILE:Velquist> $<TARGET_FILE:velquist_recording_program>)
    set_tests_properties(ShippedProgramHasNoPowerOffRecorder PROPERTIES LABELS e2e/windows)
    # No DLL but the system's own is taken at start, wherever the program lies.
    add_test(NAME ProgramImportsKnownDllsOnly
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/known-dlls.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:Velquist>)
    set_tests_properties(ProgramImportsKnownDllsOnly PROPERTIES LABELS e2e/windows)

    find_program(VELQUIST_XDOTOOL xdotool DOC "X input driver of the end-to-end checks (Debian xdotool)")
    if(VELQUIST_XDOTOOL)
        set(_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows)
        set(_probe $<TARGET_FILE:velquist_e2e_probe>)
        add_test(NAME ProgramUnderWine
                 COMMAND ${_with_display} ${_e2e}/program-e2e.sh ${CMAKE_BINARY_DIR}/wineprefix-e2e
                         $<TARGET_FILE:Velquist> ${VELQUIST_APP_TITLE} ${_probe})
        foreach(_ending shutdown abort countdown sleep)
            add_test(NAME ScheduleUnderWine.${_ending}
                     COMMAND ${_with_display} ${_e2e}/schedule-e2e.sh ${_ending}
                             ${CMAKE_BINARY_DIR}/wineprefix-e2e-${_ending} $<TARGET_FILE:velquist_recording_program>
                             ${VELQUIST_APP_TITLE} ${_probe})
        endforeach()
        # Closed, or at the session's end, while the update check waits on a server that never ends its headers.
        add_test(NAME CloseWhileTricklingUnderWine
                 COMMAND ${_with_display} ${_e2e}/close-e2e.sh ${CMAKE_BINARY_DIR}/wineprefix-e2e-close
                         $<TARGET_FILE:velquist_recording_program> ${VELQUIST_APP_TITLE} ${_probe})
        # DLLs planted beside the program under the names of the system DLLs it delay-loads stay unloaded.
        add_library(velquist_e2e_planted_dll SHARED e2e/windows/PlantedDll.cpp)
        target_link_libraries(velquist_e2e_planted_dll PRIVATE velquist_options)
        add_test(NAME PlantedDllsUnderWine
                 COMMAND ${_with_display} ${_e2e}/planted-dlls-e2e.sh ${CMAKE_BINARY_DIR}/wineprefix-e2e-planted
                         $<TARGET_FILE:Velquist> ${VELQUIST_APP_TITLE} ${_probe} $<TARGET_FILE:velquist_e2e_planted_dll>)
        add_test(NAME ActionsUnderWine
                 COMMAND ${_with_display} ${_e2e}/action-e2e.sh ${CMAKE_BINARY_DIR}/wineprefix-e2e-actions
                         $<TARGET_FILE:velquist_recording_program> ${VELQUIST_APP_TITLE} ${_probe})
        # The update from an older build to a newer one, both built here and trusting the tests' key.
        include(UpdateBuilds.cmake)
        add_test(NAME UpdateUnderWine
                 COMMAND ${_with_display} ${_e2e}/update-e2e.sh ${CMAKE_BINARY_DIR}/wineprefix-e2e-update
                         ${VELQUIST_E2E_installed_PROGRAM} ${VELQUIST_E2E_installed_SETUP}
                         ${VELQUIST_E2E_newer_PROGRAM} ${VELQUIST_E2E_newer_SETUP} ${VELQUIST_E2E_NEWER_VERSION}
                         ${VELQUIST_APP_TITLE} ${_probe})
        set_tests_properties(ProgramUnderWine ScheduleUnderWine.shutdown ScheduleUnderWine.abort ScheduleUnderWine.countdown
                             ScheduleUnderWine.sleep
                             CloseWhileTricklingUnderWine PlantedDllsUnderWine PROPERTIES LABELS e2e/windows TIMEOUT 300)
        # Its hand-over to the running copy waits out a one-minute schedule after cancelling it.
        set_tests_properties(ActionsUnderWine PROPERTIES LABELS e2e/windows TIMEOUT 420)
        set_tests_properties(UpdateUnderWine PROPERTIES LABELS e2e/windows TIMEOUT 600)
    endif()
endif()

# The Win32 front end's own pieces that no end-to-end script can time: the GUI thread's task queue, the
# program's end and the delay-load hook. Its message boxes need a display, so it runs in a prefix of its own with one.
if(TARGET velquist_gui AND VELQUIST_UNIT_TESTS)
    # With the program's delay-load hook, which the test calls as the helper does.
    add_executable(velquist_win32_frontend_tests gui/win32/FrontEndTest.cpp
                                                 ${PROJECT_SOURCE_DIR}/src/gui/win32/SystemLibraries.cpp)
    target_link_libraries(velquist_win32_frontend_tests PRIVATE velquist_gui velquist_resources GTest::gtest_main)
    add_test(NAME Win32FrontEnd
             COMMAND ${_with_display} ${_in_own_prefix} ${CMAKE_BINARY_DIR}/wineprefix-gui
                     $<TARGET_FILE:velquist_win32_frontend_tests>)
    # It shares its prefix with ResourceTemplates: one of them at a time.
    set_tests_properties(Win32FrontEnd PROPERTIES LABELS gui/win32 TIMEOUT 120 RESOURCE_LOCK wineprefix-gui)

    # The resources of res/windows checked against the windows' contract: its dialogs need a display too.
    add_executable(velquist_resource_tests gui/win32/ResourceTemplates.cpp)
    target_link_libraries(velquist_resource_tests PRIVATE velquist_resources velquist_resource_ids comctl32 version)
    get_target_property(_resources_dir velquist_resources BINARY_DIR)
    target_include_directories(velquist_resource_tests PRIVATE ${_resources_dir})
    target_link_options(velquist_resource_tests PRIVATE -municode)
    if(CMAKE_CROSSCOMPILING)
        set(_runner ${_in_own_prefix} ${CMAKE_BINARY_DIR}/wineprefix-gui)
    else()
        set(_runner)
    endif()
    add_test(NAME ResourceTemplates COMMAND ${_with_display} ${_runner} $<TARGET_FILE:velquist_resource_tests>)
    set_tests_properties(ResourceTemplates PROPERTIES LABELS gui/win32 RESOURCE_LOCK wineprefix-gui)
endif()

# The per-user installer that res/windows builds, installed and started under Wine.
if(TARGET velquist_installer AND VELQUIST_E2E_UNDER_WINE)
    get_target_property(_setup velquist_installer VELQUIST_SETUP)
    add_test(NAME InstallerBuild COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target velquist_installer)
    add_test(NAME InstallerUnderWine COMMAND ${_with_display} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/installer-test.sh
                                             ${_setup} ${VELQUIST_APP_TITLE})
    set_tests_properties(InstallerBuild PROPERTIES FIXTURES_SETUP velquist_setup LABELS e2e/windows)
    set_tests_properties(InstallerUnderWine PROPERTIES FIXTURES_REQUIRED velquist_setup LABELS e2e/windows TIMEOUT 600)
endif()
