# The local HTTPS test server (tests/server) keeps its certificates and ports
# here; the tests under Wine find it through TERVAST_HTTP_DIR.
set(TERVAST_HTTP_STATE ${CMAKE_BINARY_DIR}/tests/server-state)
string(REPLACE "/" "\\" TERVAST_HTTP_STATE_WIN "Z:${TERVAST_HTTP_STATE}")

# tervast_test_path(var path)
# Sets var to Path as the test programs see it, escaped for a C string: the
# path itself natively, its Z: drive form under Wine.
function(tervast_test_path var path)
  if(WIN32)
    string(REPLACE "/" "\\\\" path "Z:${path}")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

# tervast_add_gtest(NAME name SOURCES ... [LIBS ...] [GUI] [HTTP_SERVER] [ENVIRONMENT var=value ...])
# One ctest entry per test executable; Windows builds run it under Wine through
# CMAKE_CROSSCOMPILING_EMULATOR. GUI marks tests that need the X display;
# HTTP_SERVER, tests that talk to the local HTTPS test server.
function(tervast_add_gtest)
  cmake_parse_arguments(T "GUI;HTTP_SERVER" "NAME" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support test_main GTest::gtest)
  # Tests find their files by paths built in (tervast_test_path), never
  # through the folder they run in.
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
  if(T_GUI)
    set_tests_properties(${T_NAME} PROPERTIES LABELS gui RESOURCE_LOCK display)
  endif()
  if(T_HTTP_SERVER)
    list(APPEND T_ENVIRONMENT "TERVAST_HTTP_DIR=${TERVAST_HTTP_STATE_WIN}")
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED http_server)
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# tervast_add_tool_test(NAME name SOURCES ... [HTTP_SERVER] [ENVIRONMENT var=value ...])
# A GUI test that drives the real tool from a second program: the test driver,
# the fixture programs, the tool's units, and TERVAST_TOOL_EXE, the tool's
# executable as a Windows path.
function(tervast_add_tool_test)
  cmake_parse_arguments(T "HTTP_SERVER" "NAME" "SOURCES;ENVIRONMENT" ${ARGN})
  set(http_server "")
  if(T_HTTP_SERVER)
    set(http_server HTTP_SERVER)
  endif()
  tervast_add_gtest(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS test_driver fixture_support tervast_app
                    GUI ${http_server} ENVIRONMENT ${T_ENVIRONMENT})
  tervast_test_path(tool_exe ${CMAKE_BINARY_DIR}/app/_Tervast64.exe)
  target_compile_definitions(${T_NAME} PRIVATE "TERVAST_TOOL_EXE=L\"${tool_exe}\"")
  add_dependencies(${T_NAME} _Tervast64)
endfunction()

# Programs whose entry point is wmain/wWinMain (test programs use the main of
# tests/support).
function(tervast_wide_entry target)
  target_link_options(${target} PRIVATE -municode)
endfunction()

# tervast_add_no_test_selected_check(program)
# A ctest entry that runs the test program with a filter that selects none
# of its tests and expects it to fail saying so (under Wine on Windows builds).
function(tervast_add_no_test_selected_check program)
  add_test(NAME ${program}_no_test_selected
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/NoTestSelected.cmake)
endfunction()
