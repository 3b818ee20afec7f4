# Whole update runs of the real tool against the local HTTPS test server.
tervast_add_tool_test(NAME update_run_test
                      SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_run_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                      HTTP_SERVER)
