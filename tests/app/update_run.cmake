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

tervast_add_tool_test(NAME update_run_test
                      SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_run_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                      HTTP_SERVER)
target_compile_definitions(update_run_test PRIVATE "TERVAST_RELEASES_DIR=L\"${TERVAST_RELEASES_DIR_WIN}\"")
add_dependencies(update_run_test update_run_releases)
