tervast_add_gtest(NAME backup_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/backup_test.cpp LIBS tervast_app fixture_support)
# backup_test leaves one backup archive in backup_check/ for Info-ZIP to test.
set(backup_check ${CMAKE_CURRENT_BINARY_DIR}/backup_check)
tervast_test_path(backup_check_path ${backup_check})
target_compile_definitions(backup_test PRIVATE "TERVAST_BACKUP_CHECK_DIR=L\"${backup_check_path}\"")
set_tests_properties(backup_test PROPERTIES FIXTURES_SETUP backup_archive)
add_test(NAME backup_unzip_check
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/backup_unzip_check.sh ${backup_check})
set_tests_properties(backup_unzip_check PROPERTIES FIXTURES_REQUIRED backup_archive)
