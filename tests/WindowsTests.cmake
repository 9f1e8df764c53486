# The Windows tests run under Wine. The fixture velquist_windows starts nginx and an authenticating squid on
# loopback before them (their ports and web root in servers.txt, read through Wine's Z: drive), and stops
# those after them, so that no server outlives the run.
set(_servers_dir ${CMAKE_BINARY_DIR}/windows-servers)
velquist_test_program(velquist_platform_tests platform-windows LIBS velquist_platform
                      ENV "VELQUIST_TEST_SERVERS=Z:${_servers_dir}/servers.txt")
add_executable(velquist_test_sleeper platform-windows/helper/Sleeper.cpp)
target_link_libraries(velquist_test_sleeper PRIVATE velquist_options)
target_link_options(velquist_test_sleeper PRIVATE -municode)
add_dependencies(velquist_platform_tests velquist_test_sleeper)
target_compile_definitions(velquist_platform_tests PRIVATE
    VELQUIST_TEST_SLEEPER="$<TARGET_FILE_NAME:velquist_test_sleeper>")

add_test(NAME windows.servers.start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/platform-windows/servers.sh start ${_servers_dir})
add_test(NAME windows.servers.stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/platform-windows/servers.sh stop ${_servers_dir})
set_tests_properties(windows.servers.start PROPERTIES FIXTURES_SETUP velquist_windows)
set_tests_properties(windows.servers.stop PROPERTIES FIXTURES_CLEANUP velquist_windows)

# The prefix's Wine server is stopped by whoever started it (tools/test.sh), after ctest: as a fixture
# cleanup it could run while tests discovered at test time were still running under it.
target_link_libraries(velquist_platform_tests PRIVATE ws2_32)
