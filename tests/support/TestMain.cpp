// The main routine of every test program, in place of gtest's own: a run
// whose filter selects no test fails and says so. Otherwise a filter that
// names a suite wrongly would pass with nothing run.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests)) return result;
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::printf("No test matches the filter \"%s\": nothing was run.\n", GTEST_FLAG_GET(filter).c_str());
        std::fflush(stdout);
        return 1;
    }
    return result;
}
