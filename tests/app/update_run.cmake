# Whole update runs of the real tool against the local HTTPS test server.
# Releases that are wrong in one way each, around the new target's executable.
set(TERVAST_RELEASES_DIR ${CMAKE_CURRENT_BINARY_DIR}/releases)
add_custom_command(OUTPUT ${TERVAST_RELEASES_DIR}/stamp
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/make_releases.py ${TERVAST_RELEASES_DIR} $<TARGET_FILE:fixture_new_target>
  COMMAND ${CMAKE_COMMAND} -E touch ${TERVAST_RELEASES_DIR}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_releases.py fixture_new_target
  COMMENT "Making the release archives of the update-run tests")
add_custom_target(update_run_releases DEPENDS ${TERVAST_RELEASES_DIR}/stamp)
tervast_test_path(TERVAST_RELEASES_DIR_WIN ${TERVAST_RELEASES_DIR})

# The installed target, the tool and the served release of a whole run, for
# every test program that drives one.
add_library(update_run_support STATIC ${CMAKE_CURRENT_LIST_DIR}/update_run_support.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp)
target_include_directories(update_run_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(update_run_support PUBLIC test_driver fixture_support tervast_app test_support GTest::gtest)
tervast_test_path(tool_exe ${CMAKE_BINARY_DIR}/app/_Tervast64.exe)
target_compile_definitions(update_run_support PRIVATE "TERVAST_TOOL_EXE=L\"${tool_exe}\"")

tervast_add_tool_test(NAME update_run_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_run_test.cpp HTTP_SERVER)
target_link_libraries(update_run_test PRIVATE update_run_support)
target_compile_definitions(update_run_test PRIVATE "TERVAST_RELEASES_DIR=L\"${TERVAST_RELEASES_DIR_WIN}\"")
add_dependencies(update_run_test update_run_releases)
