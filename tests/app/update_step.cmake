# The step that replaces the target, against a fake of the run's screen: no
# window, so it needs neither the display nor the tool.
tervast_add_gtest(NAME update_step_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_step_test.cpp
                  LIBS tervast_app fixture_support)
