# Compiles a target's sources in batches: the shared headers are parsed once a
# batch instead of once a file, which is most of a clean build's time.
function(trackloft_unity target)
  if(UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${UNITY_BATCH})
  endif()
endfunction()

# One library target per source folder. Sources are picked up by glob so that a
# new file needs no edit here; CONFIGURE_DEPENDS re-globs on every build.
function(trackloft_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _srcs)
    # A folder whose first files have not landed yet still makes a library.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "")
    set(_srcs ${_empty})
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/frame/source)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  trackloft_unity(${name})
endfunction()

# Links libraries whole into an executable (tests and the program), so that class
# records and other start-up registrations in files nothing refers to are kept.
# A library may also arrive plainly as another library's dependency; the override
# makes every occurrence whole instead of failing the link. List a library before
# the libraries it depends on, or CMake repeats one and the link sees it twice.
function(trackloft_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# Links the whole framework (TRACKLOFT_FRAME_LIBS) into an executable.
function(trackloft_link_frame target)
  trackloft_link_whole(${target} ${TRACKLOFT_FRAME_LIBS})
  target_link_libraries(${target} PRIVATE winposix)
  if(SANITIZE OR TSAN)
    # The sanitizers' run-time options, in each program that a test may start.
    set(_options ${PROJECT_SOURCE_DIR}/cmake/sanitizeroptions.cpp)
    target_sources(${target} PRIVATE ${_options})
    # Races inside system libraries that no change here can mend, each with its reason.
    set_property(SOURCE ${_options} TARGET_DIRECTORY ${target} PROPERTY COMPILE_DEFINITIONS
      TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/tsan-suppressions.txt")
  endif()
endfunction()

# One GoogleTest executable per test folder, linked with the whole framework so
# that no start-up registration is dropped; WHOLE names further libraries (test
# records) to link whole before it.
function(trackloft_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;WHOLE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs} ${PROJECT_SOURCE_DIR}/tests/hangwatch.cpp)
  trackloft_link_whole(${name} ${ARG_WHOLE})
  trackloft_link_frame(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # GoogleTest's header and the debug information and optimisation of its macros
  # cost several times what the test code itself does; the framework under test
  # keeps the build's own flags.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0 -g1)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TRACKLOFT_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
endfunction()
