# Room on the disk: the arithmetic of each step's need, and whole runs with
# the tool installed on a small file system of its own.
tervast_add_gtest(NAME disk_room_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/disk_room_test.cpp LIBS tervast_app)
