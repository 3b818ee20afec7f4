# HTTP client tests against the local HTTPS test server (tests/server), and
# the tool's https-only rule on the client.
# Fixed zone, so that Last-Modified has a known local time.
tervast_add_gtest(NAME http_client_test
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_client_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                  LIBS tervast_app HTTP_SERVER ENVIRONMENT TZ=Asia/Tokyo)

# The server query and the download of the tool itself.
tervast_add_tool_test(NAME http_tool_test
                      SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_tool_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                      HTTP_SERVER ENVIRONMENT TZ=Asia/Tokyo)
