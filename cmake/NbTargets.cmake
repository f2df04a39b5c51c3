# Helpers that keep every folder's CMakeLists.txt short and alike.

# nb_library(NAME SOURCES... [DEPS targets...])
# A static library whose headers are included by their path from the
# repository root, e.g. #include "nblib/base/str.h".
function(nb_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# nb_test(NAME SOURCES... [DEPS targets...] [ENV VAR=VALUE...] [PROPERTIES name value...]
#         [LISTENING pattern...])
# A GoogleTest executable in build/bin, its cases registered with ctest;
# PROPERTIES are ctest properties of every case (e.g. RUN_SERIAL TRUE).
# LISTENING names the cases (GoogleTest filter patterns) that listen to a
# capture of sound played in real time and hold their frames to its pace:
# they run one at a time (the sound-capture lock), each counted as two
# processors (the game's thread and the sound threads) so that ctest starts
# fewer cases beside it, where there are more than two. They take real time
# one after another, so they are started first: a clean run (no timings of
# an earlier run) would otherwise leave them in a row at its end.
# LONG names the cases that play a long road; they too start before the
# short ones, so that none of them is left running alone at the end.
function(nb_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV;PROPERTIES;LISTENING;LONG" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE NB_SOURCE_DIR="${CMAKE_SOURCE_DIR}" NB_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The test code itself is built for debugging: the code under test keeps
  # the build's optimisation, and the test sources, mostly GoogleTest's
  # macros, compile in half the time (a clean build on two cores is mostly
  # tests).
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Og)
  endif()
  include(GoogleTest)
  # ENV is set by the test executable itself, before any test runs: ctest's
  # ENVIRONMENT property does not survive test discovery with more than one
  # variable.
  if(ARG_ENV)
    set(env_code "#include <cstdlib>\nnamespace {\nstruct TestEnvironment {\n    TestEnvironment() {\n")
    foreach(assignment IN LISTS ARG_ENV)
      string(FIND "${assignment}" "=" eq)
      string(SUBSTRING "${assignment}" 0 ${eq} var)
      math(EXPR after "${eq} + 1")
      string(SUBSTRING "${assignment}" ${after} -1 value)
      string(APPEND env_code "        setenv(\"${var}\", \"${value}\", 1);\n")
    endforeach()
    string(APPEND env_code "    }\n} testEnvironment;\n}\n")
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp CONTENT "${env_code}")
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp)
  endif()
  set(properties)
  if(ARG_PROPERTIES)
    set(properties PROPERTIES ${ARG_PROPERTIES})
  endif()
  set(other "")
  foreach(pattern IN LISTS ARG_LISTENING ARG_LONG)
    string(APPEND other ":${pattern}")
  endforeach()
  if(other)
    string(SUBSTRING "${other}" 1 -1 other)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${other}"
      ${properties})
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      ${properties})
  endif()
  if(ARG_LISTENING)
    list(JOIN ARG_LISTENING ":" listening)
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    set(processors 1)
    if(cores GREATER 2)
      set(processors 2)
    endif()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${listening}"
      PROPERTIES ${ARG_PROPERTIES} RESOURCE_LOCK sound-capture PROCESSORS ${processors} COST 10000)
  endif()
  if(ARG_LONG)
    list(JOIN ARG_LONG ":" long)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${long}"
      PROPERTIES ${ARG_PROPERTIES} COST 1000)
  endif()
endfunction()

# nb_bench(NAME SOURCES... [DEPS targets...])
# A Google Benchmark executable, run by `make bench`, never by ctest.
function(nb_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# nb_fuzz(NAME SOURCES... [DEPS targets...])
# A libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer,
# with -DNB_FUZZ=ON and clang. In a build with the test suites the same
# target is built with fuzz/seeds_main.cpp in place of libFuzzer, and ctest
# runs it over the target's seeds (fuzz/corpus/NAME/) as the test
# fuzz_seeds.NAME.
function(nb_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT NB_FUZZ AND NB_TESTS)
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/seeds_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    add_test(NAME fuzz_seeds.${name} COMMAND ${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(fuzz_seeds.${name} PROPERTIES TIMEOUT 120)
    return()
  endif()
  if(NOT NB_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# nb_add_folders(DIR...): adds each named folder below the current one that
# has a CMakeLists.txt, in the order given (lowest layer first).
function(nb_add_folders)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# nb_add_child_folders(): every folder below the current one that has a
# CMakeLists.txt, in name order.
function(nb_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  nb_add_folders(${children})
endfunction()

find_package(Threads REQUIRED)
