# Whole runs whose unpacking meets a file in use or a target that changes its
# folder as it closes.
tervast_add_tool_test(NAME unpack_failure_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/unpack_failure_test.cpp HTTP_SERVER)
target_link_libraries(unpack_failure_test PRIVATE update_run_support)
