# What a run refuses: releases that would write where they must not, a
# second run in the same folder, a release address that is not https.
tervast_add_gtest(NAME release_check_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/release_check_test.cpp LIBS tervast_app)

# One folder under other spellings (a symbolic link, a drive letter of the
# test prefix) and a read-only folder below it, which the fixture
# folder_spellings makes for the run-lock tests and removes after them.
set(TERVAST_SPELLED ${CMAKE_CURRENT_BINARY_DIR}/spelled)
set(TERVAST_SPELLED_LINK ${CMAKE_CURRENT_BINARY_DIR}/spelled-link)
set(TERVAST_SPELLED_DRIVE t)  # the fixture fails when the prefix has it already
add_test(NAME folder_spellings_make
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/folder_spellings.sh make ${TERVAST_SPELLED} ${TERVAST_SPELLED_LINK}
                 ${TERVAST_SPELLED_DRIVE})
add_test(NAME folder_spellings_remove
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/folder_spellings.sh remove ${TERVAST_SPELLED} ${TERVAST_SPELLED_LINK}
                 ${TERVAST_SPELLED_DRIVE})
set_tests_properties(folder_spellings_make PROPERTIES FIXTURES_SETUP folder_spellings)
set_tests_properties(folder_spellings_remove PROPERTIES FIXTURES_CLEANUP folder_spellings)
tervast_test_path(spelled_win ${TERVAST_SPELLED})
tervast_test_path(spelled_link_win ${TERVAST_SPELLED_LINK})
string(TOUPPER ${TERVAST_SPELLED_DRIVE} spelled_drive_win)
set(spellings_definitions "TERVAST_SPELLED=L\"${spelled_win}\"" "TERVAST_SPELLED_LINK=L\"${spelled_link_win}\""
                          "TERVAST_SPELLED_DRIVE=L\"${spelled_drive_win}:\"")

tervast_add_gtest(NAME run_lock_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_lock_test.cpp LIBS tervast_app)
set_property(TEST run_lock_test APPEND PROPERTY FIXTURES_REQUIRED folder_spellings)
target_compile_definitions(run_lock_test PRIVATE ${spellings_definitions})

# Whole runs of the real tool against the local HTTPS test server.
tervast_add_tool_test(NAME release_refusal_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/release_refusal_test.cpp HTTP_SERVER)
target_link_libraries(release_refusal_test PRIVATE update_run_support)
set_property(TEST release_refusal_test APPEND PROPERTY FIXTURES_REQUIRED folder_spellings)
target_compile_definitions(release_refusal_test PRIVATE ${spellings_definitions})
