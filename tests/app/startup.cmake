# The tool starts. The GUI test drives the real
# _Tervast64.exe under Wine: each case copies the exe into a folder of its
# own, so that the cases never share a settings file.
tervast_add_tool_test(NAME startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp)

# A program that opens the tool's two windows without a target, for the
# screenshots of the message window (scripts/screenshot.sh).
add_executable(show_windows WIN32 ${CMAKE_CURRENT_LIST_DIR}/show_windows.cpp ${CMAKE_SOURCE_DIR}/app/_Tervast64.rc)
target_link_libraries(show_windows PRIVATE tervast_app)
tervast_wide_entry(show_windows)
