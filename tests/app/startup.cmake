# The tool starts. The GUI test drives the real
# _Tervast64.exe under Wine: each case copies the exe into a folder of its
# own, so that the cases never share a settings file.
if(TARGET _Tervast64 AND TARGET fixture_support AND TARGET test_driver)
  string(REPLACE "/" "\\\\" TERVAST_TOOL_EXE_WIN "Z:${CMAKE_BINARY_DIR}/app/_Tervast64.exe")
  tervast_add_gtest(NAME startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
                    LIBS test_driver fixture_support tervast_app GUI)
  target_compile_definitions(startup_test PRIVATE "TERVAST_TOOL_EXE=L\"${TERVAST_TOOL_EXE_WIN}\"")
  add_dependencies(startup_test _Tervast64)

  # A program that opens the tool's two windows without a target, for the
  # screenshots of the message window (scripts/screenshot.sh).
  add_executable(show_windows WIN32 ${CMAKE_CURRENT_LIST_DIR}/show_windows.cpp ${CMAKE_SOURCE_DIR}/app/_Tervast64.rc)
  target_include_directories(show_windows PRIVATE ${CMAKE_SOURCE_DIR}/app)
  target_link_libraries(show_windows PRIVATE tervast_app)
  tervast_wide_entry(show_windows)
endif()
