# What a run refuses: releases that would write where they must not, a
# second run in the same folder, a release address that is not https.
tervast_add_gtest(NAME release_check_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/release_check_test.cpp LIBS tervast_app)
tervast_add_gtest(NAME run_lock_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_lock_test.cpp LIBS tervast_app)

# Whole runs of the real tool against the local HTTPS test server.
tervast_add_tool_test(NAME release_refusal_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/release_refusal_test.cpp HTTP_SERVER)
target_link_libraries(release_refusal_test PRIVATE update_run_support)
