# What whole runs of the real tool leave in its folder, against the local
# HTTPS test server.
tervast_add_tool_test(NAME leftovers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/leftovers_test.cpp HTTP_SERVER)
target_link_libraries(leftovers_test PRIVATE update_run_support)
