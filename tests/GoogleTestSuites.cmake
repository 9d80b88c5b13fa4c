# Writes a ctest file with one test per Google Test suite of a test program: the program runs the whole
# suite (--gtest_filter=SUITE.*) in one process. Starting a test program loads FFmpeg's libraries and what
# they need (over a hundred), which costs about as much processor time as an average test: one process per
# suite instead of per test saves about a third of the whole run's processor time.
# Run with cmake -P, after the program is built:
#   -D PROGRAM=path -D PREFIX=name-prefix -D OUTPUT=ctest-file -D WORKING_DIRECTORY=folder
#   -D TIMEOUT_PER_TEST=seconds -D TIMEOUT_CAP=seconds
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests ended with ${status}:\n${listing}")
endif()

# The listing: a suite's name at the start of a line ("Suite." or "Prefix/Suite.", maybe a "# TypeParam"
# note after it), then its tests indented by two spaces.
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0 OR suite MATCHES "^DISABLED_")
    continue()
  endif()
  # A test gets its own limit; the suite's is theirs together, bounded so a hang ends the run in time.
  math(EXPR timeout "${count_${suite}} * ${TIMEOUT_PER_TEST}")
  if(timeout GREATER TIMEOUT_CAP)
    set(timeout ${TIMEOUT_CAP})
  endif()
  string(APPEND text
         "add_test([==[${PREFIX}${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${PREFIX}${suite}]==] PROPERTIES WORKING_DIRECTORY "
         "[==[${WORKING_DIRECTORY}]==] TIMEOUT ${timeout})\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
