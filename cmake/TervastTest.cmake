# tervast_add_gtest(NAME name SOURCES ... [LIBS ...] [GUI])
# One ctest entry per test executable; Windows builds run it under Wine through
# CMAKE_CROSSCOMPILING_EMULATOR. GUI marks tests that need the X display.
function(tervast_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
  if(T_GUI)
    set_tests_properties(${T_NAME} PROPERTIES LABELS gui RESOURCE_LOCK display)
  endif()
endfunction()

# Programs whose entry point is wmain/wWinMain (tests keep gtest's main).
function(tervast_wide_entry target)
  target_link_options(${target} PRIVATE -municode)
endfunction()
