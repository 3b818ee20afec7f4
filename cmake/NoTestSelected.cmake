# Runs a test program (through EMULATOR, when given) with GTEST_FILTER set to
# a filter that selects none of its tests: passes when the program fails and
# its output says that no test matches.
# cmake -DPROGRAM=... [-DEMULATOR=...] -P NoTestSelected.cmake
set(filter "NoSuchSuite.NoSuchTest")
set(ENV{GTEST_FILTER} "${filter}")
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --gtest_brief=1
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(FIND "${output}" "No test matches the filter \"${filter}\": nothing was run." found)
if(result EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "A run that selects no test must fail and say so; it gave ${result}:\n${output}")
endif()
