tervast_add_gtest(NAME kvlib_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kvlib_test.cpp LIBS tervast_app fixture_support)
