# HTTP client tests against the local HTTPS test server (tests/server).
# The fixture makes the certificates, starts the server on free ports and
# trusts the test CA inside the build's Wine prefix; the tests find the
# ports in ports.txt of the state folder (env TERVAST_HTTP_DIR).
add_executable(ca_trust ${CMAKE_SOURCE_DIR}/tests/server/ca_trust.cpp)
target_link_libraries(ca_trust PRIVATE crypt32)
tervast_wide_entry(ca_trust)

set(TERVAST_HTTP_STATE ${CMAKE_BINARY_DIR}/tests/server-state)
string(REPLACE "/" "\\" TERVAST_HTTP_STATE_WIN "Z:${TERVAST_HTTP_STATE}")
add_test(NAME http_server_start
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/server/server.sh start ${TERVAST_HTTP_STATE} $<TARGET_FILE:ca_trust>)
add_test(NAME http_server_stop
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/server/server.sh stop ${TERVAST_HTTP_STATE} $<TARGET_FILE:ca_trust>)
set_tests_properties(http_server_start PROPERTIES FIXTURES_SETUP http_server)
set_tests_properties(http_server_stop PROPERTIES FIXTURES_CLEANUP http_server)

# Fixed zone, so that Last-Modified has a known local time.
set(TERVAST_HTTP_TEST_ENV "TERVAST_HTTP_DIR=${TERVAST_HTTP_STATE_WIN}" "TZ=Asia/Tokyo")

tervast_add_gtest(NAME http_client_test
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_client_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                  LIBS platform_win)
set_tests_properties(http_client_test PROPERTIES FIXTURES_REQUIRED http_server ENVIRONMENT "${TERVAST_HTTP_TEST_ENV}")

# The server query and the download of the tool itself.
if(TARGET _Tervast64 AND TARGET fixture_support AND TARGET test_driver)
  string(REPLACE "/" "\\\\" TERVAST_TOOL_EXE_WIN "Z:${CMAKE_BINARY_DIR}/app/_Tervast64.exe")
  tervast_add_gtest(NAME http_tool_test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_tool_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                    LIBS test_driver fixture_support tervast_app GUI)
  target_compile_definitions(http_tool_test PRIVATE "TERVAST_TOOL_EXE=L\"${TERVAST_TOOL_EXE_WIN}\"")
  add_dependencies(http_tool_test _Tervast64)
  set_tests_properties(http_tool_test PROPERTIES FIXTURES_REQUIRED http_server ENVIRONMENT "${TERVAST_HTTP_TEST_ENV}")
endif()
