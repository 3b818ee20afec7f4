# Whole update runs of the real tool against the local HTTPS test server.
if(TARGET _Tervast64 AND TARGET fixture_support AND TARGET test_driver)
  tervast_add_gtest(NAME update_run_test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_run_test.cpp ${CMAKE_CURRENT_LIST_DIR}/http_test_support.cpp
                    LIBS test_driver fixture_support tervast_app GUI)
  target_compile_definitions(update_run_test PRIVATE "TERVAST_TOOL_EXE=L\"${TERVAST_TOOL_EXE_WIN}\"")
  add_dependencies(update_run_test _Tervast64)
  set_tests_properties(update_run_test PROPERTIES FIXTURES_REQUIRED http_server ENVIRONMENT "TERVAST_HTTP_DIR=${TERVAST_HTTP_STATE_WIN}")
endif()
