# Room on the disk: the arithmetic of each step's need, and whole runs with
# the tool installed on a small file system of its own.
tervast_add_gtest(NAME disk_room_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/disk_room_test.cpp LIBS tervast_app)

# The small file system: a tmpfs that the fixture small_disk mounts for the
# tests that require it and unmounts after them.
set(TERVAST_SMALL_DISK ${CMAKE_CURRENT_BINARY_DIR}/small_disk)
add_test(NAME small_disk_mount COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/small_disk.sh mount ${TERVAST_SMALL_DISK} 96)
add_test(NAME small_disk_unmount COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/small_disk.sh unmount ${TERVAST_SMALL_DISK})
set_tests_properties(small_disk_mount PROPERTIES FIXTURES_SETUP small_disk)
set_tests_properties(small_disk_unmount PROPERTIES FIXTURES_CLEANUP small_disk)

tervast_add_tool_test(NAME disk_full_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/disk_full_test.cpp HTTP_SERVER)
target_link_libraries(disk_full_test PRIVATE update_run_support)
set_property(TEST disk_full_test APPEND PROPERTY FIXTURES_REQUIRED small_disk)
tervast_test_path(small_disk_win ${TERVAST_SMALL_DISK})
target_compile_definitions(disk_full_test PRIVATE "TERVAST_SMALL_DISK=L\"${small_disk_win}\"")
