# The Windows build's tests (mingw-w64, run under Wine by tools/wine-tests.sh):
# the host-side tests that drive the built Prismaloom.dll through plugMain in
# a WGL context. GoogleTest is built from Debian's sources for the target.
# The binary sits beside prismaloom.exe, so it finds the bundle the same way
# (test::pluginFile()).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own code is not held to our warning flags.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-w")

add_executable(plugin_host_tests
  ffgl/plug_main_test.cpp
  plugin/parameter_handling_test.cpp
  plugin/lifecycle_test.cpp
  plugin/logo_live_test.cpp
  plugin/unload_test.cpp
  plugin/ui_thread_test.cpp
  support/stb_image_write.cpp
)
target_include_directories(plugin_host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(plugin_host_tests PRIVATE pl_host_core pl_header_libraries pl_plugin_shell gtest_main)
# A self-contained .exe: no MinGW runtime DLLs beside it.
target_link_options(plugin_host_tests PRIVATE -static)
set_target_properties(plugin_host_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(plugin_host_tests Prismaloom)

# `ctest --test-dir build-windows`: the whole check under Wine on its own
# virtual display, the Linux build's frames and sheets as the reference
# (skipped when Wine, Xvfb or the Linux build is missing).
add_test(NAME wine_checks COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-tests.sh)
set_tests_properties(wine_checks PROPERTIES TIMEOUT 1800 SKIP_RETURN_CODE 77)

# Both release archives unpacked and drawn from, the Windows one under Wine
# (with the Linux build beside it; skipped without one).
add_test(NAME release_archives COMMAND ${PROJECT_SOURCE_DIR}/tools/check-archives.sh
  ${PROJECT_SOURCE_DIR}/build ${CMAKE_BINARY_DIR})
set_tests_properties(release_archives PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)

# The DLL's export and import tables read from the file (no Wine needed).
add_test(NAME windows_dll_tables COMMAND ${PROJECT_SOURCE_DIR}/tools/check-windows-dll.sh $<TARGET_FILE:Prismaloom>)
