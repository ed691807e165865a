# One library per folder, with its tests beside it:
#   *.cpp              the folder's static library <name>
#   *_fixture.cpp      test helpers, library <name>_fixture (linked into tests)
#   *_test.cpp         one GoogleTest executable each, <name>_<file>
#   *_probe.cpp        a small program of its own, <file>, linked against the
#                      library, that tests run as a child process
#   <MAIN>             the program's main(), when the folder builds a program
# Tests are compiled with SYSMIG_SOURCE_DIR and SYSMIG_BINARY_DIR so they can
# find the sample data and the built programs (a probe is
# SYSMIG_BINARY_DIR/<folder>/<file>). Fixtures, tests and probes are built
# only with SYSMIG_BUILD_TESTS.
function(sysmig_module name)
  cmake_parse_arguments(M "" "PROGRAM;MAIN" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources "")
  set(fixture_sources "")
  set(test_sources "")
  set(probe_sources "")
  foreach(src ${all_sources})
    get_filename_component(base ${src} NAME)
    if(base MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(base MATCHES "_fixture\\.cpp$")
      list(APPEND fixture_sources ${src})
    elseif(base MATCHES "_probe\\.cpp$")
      list(APPEND probe_sources ${src})
    elseif(M_MAIN AND base STREQUAL M_MAIN)
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()

  # A folder whose sources have not been written yet builds nothing.
  if(NOT lib_sources)
    return()
  endif()
  set(needed ${M_DEPS})
  if(SYSMIG_BUILD_TESTS)
    list(APPEND needed ${M_TEST_DEPS})
  endif()
  foreach(dep ${needed})
    if(NOT TARGET ${dep})
      message(STATUS "${name}: ${dep} not built yet, skipping ${name}")
      return()
    endif()
  endforeach()

  add_library(${name} STATIC ${lib_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS} platform)

  if(M_PROGRAM)
    add_executable(${M_PROGRAM} ${M_MAIN})
    target_link_libraries(${M_PROGRAM} PRIVATE ${name})
    install(TARGETS ${M_PROGRAM} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()

  if(NOT SYSMIG_BUILD_TESTS)
    return()
  endif()

  set(fixture_lib "")
  if(fixture_sources)
    add_library(${name}_fixture STATIC ${fixture_sources})
    target_link_libraries(${name}_fixture PUBLIC ${name} platform_test_support GTest::gtest)
    set(fixture_lib ${name}_fixture)
  endif()

  set(probes "")
  foreach(src ${probe_sources})
    get_filename_component(probe ${src} NAME_WE)
    add_executable(${probe} ${src})
    target_link_libraries(${probe} PRIVATE ${name})
    list(APPEND probes ${probe})
  endforeach()

  foreach(src ${test_sources})
    get_filename_component(stem ${src} NAME_WE)
    set(test_target ${name}_${stem})
    add_executable(${test_target} ${src})
    target_link_libraries(${test_target} PRIVATE ${name} ${fixture_lib} ${M_TEST_DEPS}
                          platform_test_support GTest::gmock GTest::gtest_main)
    target_compile_definitions(${test_target} PRIVATE
      SYSMIG_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SYSMIG_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(M_PROGRAM)
      add_dependencies(${test_target} ${M_PROGRAM})
    endif()
    if(probes)
      add_dependencies(${test_target} ${probes})
    endif()
    # Every test runs on the simulated clock: waits take no time.
    gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ENVIRONMENT SYSMIG_TEST_CLOCK=simulated)
  endforeach()
endfunction()

# Sets out to every library and test fixture built so far, for programs that
# exercise the whole system (benchmarks, fuzzers).
function(sysmig_all_libraries out)
  set(libs "")
  foreach(lib areaxfer_lib userxfer_lib pcboard vbbsdata settings sysmig_testing
              userxfer_lib_fixture platform_test_support platform)
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
