# Compiles a target's sources in batches: the shared headers are parsed once a
# batch instead of once a file, which is most of a clean build's time.
function(trackloft_unity target)
  if(UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${UNITY_BATCH})
    trackloft_writers_alone(${target})
  endif()
endfunction()

# The writer module and each file of scripts/writer-exceptions.txt compile on
# their own: scripts/check-writers reads the calls an object links, and an
# exception holds for its own file's object, never for a batch that others share.
function(trackloft_writers_alone target)
  set(_list ${PROJECT_SOURCE_DIR}/scripts/writer-exceptions.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
  file(STRINGS ${_list} _lines REGEX "^[ \t]*[^# \t]")
  set(_alone ${PROJECT_SOURCE_DIR}/frame/source/storage/fsafesave.cpp)
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    string(REGEX REPLACE "[ \t].*" "" _file "${_line}")
    list(APPEND _alone ${PROJECT_SOURCE_DIR}/${_file})
  endforeach()
  get_target_property(_srcs ${target} SOURCES)
  foreach(_src ${_srcs})
    get_filename_component(_full ${_src} ABSOLUTE)
    if(_full IN_LIST _alone)
      set_property(SOURCE ${_src} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Compiles a target's sources in batches chosen by scripts/unity-groups, which
# puts two files together only when neither declares a name that the other
# uses: in a batch, one file's helper could otherwise quietly take the calls
# meant for another file's overload of the same name. Each build checks the
# batches against the files as they are now; when a file has changed so that
# its batch no longer fits, that build fails and the next one regroups.
function(trackloft_unity_groups target)
  if(NOT UNITY)
    return()
  endif()
  trackloft_python(_python)
  get_target_property(_srcs ${target} SOURCES)
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
  # Sources that several targets share (the sanitizers' options) compile alone:
  # a batch is a property of the source, not of the target.
  list(FILTER _srcs EXCLUDE REGEX "/cmake/")
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity.txt)
  set(_script ${PROJECT_SOURCE_DIR}/scripts/unity-groups)
  execute_process(COMMAND ${_python} ${_script} ${_list} ${UNITY_BATCH} ${_srcs}
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "scripts/unity-groups failed for ${target}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list} ${_script})
  file(STRINGS ${_list} _rows)
  get_target_property(_all ${target} SOURCES)
  list(REMOVE_ITEM _all ${_srcs})
  foreach(_row ${_rows})
    string(REPLACE " " ";" _row ${_row})
    list(GET _row 0 _src)
    list(GET _row 1 _batch)
    list(APPEND _all ${_src})
    if(NOT _batch STREQUAL "-")
      set_property(SOURCE ${_src} PROPERTY UNITY_GROUP ${target}_${_batch})
    endif()
  endforeach()
  # A batch compiles its files in the order of the list.
  set_target_properties(${target} PROPERTIES SOURCES "${_all}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # One run of the script checks every target of the folder, at its end.
  get_property(_targets DIRECTORY PROPERTY TRACKLOFT_UNITY_TARGETS)
  if(NOT _targets)
    cmake_language(DEFER CALL trackloft_unity_check)
  endif()
  set_property(DIRECTORY APPEND PROPERTY TRACKLOFT_UNITY_TARGETS ${target})
  set_property(DIRECTORY APPEND PROPERTY TRACKLOFT_UNITY_LISTS ${_list})
  set_property(DIRECTORY APPEND PROPERTY TRACKLOFT_UNITY_SOURCES ${_srcs})
  # A helper whose calls all went to another file's overload is left unused.
  target_compile_options(${target} PRIVATE -Werror=unused-function)
  # Fixtures in anonymous namespaces are fine in a file of their own; in a
  # batch GCC takes them for names of an included header.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# The interpreter that Python3_EXECUTABLE runs, asked once a configure: a
# version manager's launcher in front of it can cost seconds a start. It starts
# without site packages (-S), which the script does not need.
function(trackloft_python out)
  get_property(_python GLOBAL PROPERTY TRACKLOFT_PYTHON)
  if(NOT _python)
    execute_process(COMMAND ${Python3_EXECUTABLE} -S -c "import sys; print(sys.executable)"
      OUTPUT_VARIABLE _python OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0 OR NOT EXISTS "${_python}")
      set(_python ${Python3_EXECUTABLE})
    endif()
    set_property(GLOBAL PROPERTY TRACKLOFT_PYTHON ${_python})
  endif()
  set(${out} ${_python} -S PARENT_SCOPE)
endfunction()

# Checks the unity batches of the folder's targets before any of them compiles.
function(trackloft_unity_check)
  get_property(_targets DIRECTORY PROPERTY TRACKLOFT_UNITY_TARGETS)
  get_property(_lists DIRECTORY PROPERTY TRACKLOFT_UNITY_LISTS)
  get_property(_srcs DIRECTORY PROPERTY TRACKLOFT_UNITY_SOURCES)
  set(_script ${PROJECT_SOURCE_DIR}/scripts/unity-groups)
  trackloft_python(_python)
  file(RELATIVE_PATH _name ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/unity_check)
  string(MAKE_C_IDENTIFIER ${_name} _name)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/unity.checked)
  string(REPLACE ";" " " _shown "${_targets}")
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${_python} ${_script} --check ${_lists}
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${_srcs} ${_script} ${_lists}
    COMMENT "Checking the unity batches of ${_shown}" VERBATIM)
  add_custom_target(${_name} DEPENDS ${_stamp})
  foreach(_target ${_targets})
    add_dependencies(${_target} ${_name})
  endforeach()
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
  target_link_libraries(${target} PRIVATE ${TRACKLOFT_PLATFORM})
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
  if(WIN32)
    trackloft_stand_in_only(_srcs)
  endif()
  if(NOT _srcs)
    return()
  endif()
  if(NOT TARGET test_hangwatch)
    # Compiled once for every test program; an object library keeps its
    # start-up registration, which nothing refers to.
    add_library(test_hangwatch OBJECT ${PROJECT_SOURCE_DIR}/tests/hangwatch.cpp)
    target_link_libraries(test_hangwatch PRIVATE GTest::gtest)
    if(WIN32)
      # Under Wine the fixture servers start through the launcher of scripts/test.
      set(_client ${PROJECT_SOURCE_DIR}/tests/windows/fixtureclient.cpp)
      target_sources(test_hangwatch PRIVATE ${_client})
      target_include_directories(test_hangwatch PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      set_source_files_properties(${_client} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(test_hangwatch PRIVATE -O0 -g1)
    endif()
    # It also makes the one precompiled GoogleTest header of all test programs:
    # it defines none of their own macros, which the header would have to match.
    target_precompile_headers(test_hangwatch PRIVATE <gtest/gtest.h>)
    if(WIN32)
      target_precompile_headers(test_hangwatch PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/posix.h)
    endif()
  endif()
  add_executable(${name} ${_srcs} $<TARGET_OBJECTS:test_hangwatch>)
  if(WIN32)
    # The framework's built-in resources, as the stand-in gives every program.
    target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/frame/frame.rc)
    set_source_files_properties(${PROJECT_BINARY_DIR}/frame/frame.rc PROPERTIES OBJECT_DEPENDS "${TRACKLOFT_TRANSLATION_XML}")
  endif()
  trackloft_link_whole(${name} ${ARG_WHOLE})
  trackloft_link_frame(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The fixtures' folder when TRACKLOFT_FIXTURES is not set (a program run by hand).
  # Under Wine too the tests name POSIX paths: its drive Z: is the POSIX tree,
  # and they run with Z: as the current drive.
  target_compile_definitions(${name} PRIVATE TRACKLOFT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  trackloft_unity_groups(${name})
  # GoogleTest's header and the debug information and optimisation of its macros
  # cost several times what the test code itself does; the framework under test
  # keeps the build's own flags.
  target_precompile_headers(${name} REUSE_FROM test_hangwatch)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0 -g1)
  endif()
  if(WIN32)
    # scripts/test runs each Windows test program whole under Wine.
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TRACKLOFT_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
endfunction()

# Drops the stand-in-only test files from a Windows build's list: those named
# in tests/windows/stand-in-only.txt ("<file under tests/> <why>" a line), and
# no other. A test file that includes a header of the stand-in (its test
# controls, its own sources) or of X, itself or through a header of the tests,
# without a line there fails the configure, as does a line naming no file or
# giving no reason: no test leaves the Windows build unseen. So do the single
# tests of the files built that stand inside "#ifndef _WIN32": each needs its
# line in tests/windows/stand-in-only-tests.txt (trackloft_left_out_tests).
function(trackloft_stand_in_only srcs_var)
  set(_list ${PROJECT_SOURCE_DIR}/tests/windows/stand-in-only.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
  file(STRINGS ${_list} _lines REGEX "^[ \t]*[^# \t]")
  set(_named)
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    string(REGEX REPLACE "[ \t].*" "" _file "${_line}")
    string(REGEX MATCH "[ \t].*" _why "${_line}")
    string(STRIP "${_why}" _why)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tests/${_file} OR _file STREQUAL "")
      message(FATAL_ERROR "tests/windows/stand-in-only.txt names tests/${_file}, which does not exist: "
        "take its line out")
    endif()
    if(_why STREQUAL "")
      message(FATAL_ERROR "tests/windows/stand-in-only.txt names tests/${_file} without a reason")
    endif()
    list(APPEND _named ${PROJECT_SOURCE_DIR}/tests/${_file})
  endforeach()
  set(_kept)
  foreach(_src ${${srcs_var}})
    if(_src IN_LIST _named)
      continue()
    endif()
    trackloft_needs_stand_in(${_src} _stand_in)
    if(_stand_in AND _src MATCHES "\\.h$")
      # A header is compiled only in the files that include it, which are checked.
      continue()
    elseif(_stand_in)
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_src})
      message(FATAL_ERROR "${_rel} includes a header of the stand-in (${_stand_in}) and "
        "tests/windows/stand-in-only.txt has no line for it: guard the stand-in's part with "
        "\"#ifndef _WIN32\", or add a line saying why the whole file cannot run on Windows")
    endif()
    if(_src MATCHES "\\.cpp$")
      trackloft_left_out_tests(${_src})
    endif()
    list(APPEND _kept ${_src})
  endforeach()
  list(LENGTH _named _count)
  set_property(GLOBAL PROPERTY TRACKLOFT_STAND_IN_FILES ${_count})
  set(${srcs_var} ${_kept} PARENT_SCOPE)
endfunction()

# The single tests of a Windows test file that run on the stand-in only: those
# inside "#ifndef _WIN32", an "#if" with "!defined(_WIN32)", or the "#else" of
# "#ifdef _WIN32". Each needs its line in tests/windows/stand-in-only-tests.txt
# ("<file under tests/> <Suite.Name> <why>"), and each line there a test so
# left out, else the configure fails; the count is told at the end
# (trackloft_stand_in_summary).
function(trackloft_left_out_tests file)
  set(_list ${PROJECT_SOURCE_DIR}/tests/windows/stand-in-only-tests.txt)
  get_property(_read GLOBAL PROPERTY TRACKLOFT_LEFT_OUT_READ SET)
  if(NOT _read)
    set_property(GLOBAL PROPERTY TRACKLOFT_LEFT_OUT_READ ON)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/windows/stand-in-only.txt _whole REGEX "^[ \t]*[^# \t]")
    list(TRANSFORM _whole REPLACE "^[ \t]*([^ \t]+).*" "\\1")
    file(STRINGS ${_list} _lines REGEX "^[ \t]*[^# \t]")
    foreach(_line ${_lines})
      if(NOT _line MATCHES "^[ \t]*([^ \t]+)[ \t]+([A-Za-z0-9_]+\\.[A-Za-z0-9_]+)[ \t]+([^ \t].*)$")
        message(FATAL_ERROR "tests/windows/stand-in-only-tests.txt: \"${_line}\" is not "
          "\"<file under tests/> <Suite.Name> <why>\"")
      endif()
      set(_file ${CMAKE_MATCH_1})
      set(_test ${CMAKE_MATCH_2})
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tests/${_file})
        message(FATAL_ERROR "tests/windows/stand-in-only-tests.txt names tests/${_file}, which does not exist: "
          "take its lines out")
      endif()
      if(_file IN_LIST _whole)
        message(FATAL_ERROR "tests/windows/stand-in-only-tests.txt names ${_test} of tests/${_file}, which "
          "stand-in-only.txt leaves out whole: take its line out")
      endif()
      set_property(GLOBAL APPEND PROPERTY TRACKLOFT_LEFT_OUT_${_file} ${_test})
    endforeach()
  endif()
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${file})
  file(STRINGS ${file} _lines REGEX "^[ \t]*(#[ \t]*(if|elif|else|endif)|TEST)")
  set(_stack)
  set(_found)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*#[ \t]*if")
      if(_line MATCHES "^[ \t]*#[ \t]*ifndef[ \t]+_WIN32" OR _line MATCHES "![ \t]*defined[ \t]*\\(?[ \t]*_WIN32")
        list(APPEND _stack out)
      elseif(_line MATCHES "^[ \t]*#[ \t]*ifdef[ \t]+_WIN32")
        list(APPEND _stack win)
      else()
        list(APPEND _stack -)
      endif()
    elseif(_line MATCHES "^[ \t]*#[ \t]*(else|elif)")
      list(POP_BACK _stack _top)
      if(_top STREQUAL "win" AND CMAKE_MATCH_1 STREQUAL "else")
        list(APPEND _stack out)
      else()
        list(APPEND _stack -)
      endif()
    elseif(_line MATCHES "^[ \t]*#[ \t]*endif")
      list(POP_BACK _stack)
    elseif("out" IN_LIST _stack AND _line MATCHES "^[ \t]*TEST[A-Z_]*[ \t]*\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)")
      list(APPEND _found "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    endif()
  endforeach()
  get_property(_listed GLOBAL PROPERTY TRACKLOFT_LEFT_OUT_${_rel})
  foreach(_test ${_found})
    if(NOT _test IN_LIST _listed)
      message(FATAL_ERROR "tests/${_rel}: ${_test} stands inside \"#ifndef _WIN32\" and "
        "tests/windows/stand-in-only-tests.txt has no line for it: add one saying which of the stand-in's "
        "controls it needs, or let it run on Windows")
    endif()
  endforeach()
  foreach(_test ${_listed})
    if(NOT _test IN_LIST _found)
      message(FATAL_ERROR "tests/windows/stand-in-only-tests.txt names ${_test} of tests/${_rel}, which is "
        "not left out of the Windows build there: take its line out")
    endif()
  endforeach()
  list(LENGTH _found _count)
  get_property(_total GLOBAL PROPERTY TRACKLOFT_STAND_IN_TESTS)
  if(NOT _total)
    set(_total 0)
  endif()
  math(EXPR _total "${_total} + ${_count}")
  set_property(GLOBAL PROPERTY TRACKLOFT_STAND_IN_TESTS ${_total})
endfunction()

# Tells how many test files and single tests the Windows build leaves to the
# stand-in, each with its reason.
function(trackloft_stand_in_summary)
  get_property(_files GLOBAL PROPERTY TRACKLOFT_STAND_IN_FILES)
  get_property(_tests GLOBAL PROPERTY TRACKLOFT_STAND_IN_TESTS)
  if(NOT _tests)
    set(_tests 0)
  endif()
  message(STATUS "Tests on the stand-in only: ${_files} files (tests/windows/stand-in-only.txt) and ${_tests} "
    "single tests (tests/windows/stand-in-only-tests.txt), each with its reason")
endfunction()

# Whether a test file includes a header of the stand-in or of X, itself or
# through the tests' own headers ("..." includes found beside it or in tests/):
# the chain of includes that brings it in, else empty.
function(trackloft_needs_stand_in file out)
  get_property(_known GLOBAL PROPERTY TRACKLOFT_STAND_IN_${file} SET)
  if(_known)
    get_property(_answer GLOBAL PROPERTY TRACKLOFT_STAND_IN_${file})
    set(${out} "${_answer}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY TRACKLOFT_STAND_IN_${file} "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} _includes REGEX "^#(include [<\"]|ifndef _WIN32)")
  set(_answer "")
  set(_guarded OFF)
  foreach(_line ${_includes})
    # A stand-in header included right under "#ifndef _WIN32" is the stand-in's
    # half of a file that serves both.
    if(_line MATCHES "^#include [<\"]((\\.\\./)*(winposix/|X11/|xvfbserver\\.h)[^>\"]*)" AND NOT _guarded)
      set(_answer "${CMAKE_MATCH_1}")
      break()
    endif()
    # So is a test header that brings the stand-in's controls along.
    set(_wasGuarded ${_guarded})
    set(_guarded OFF)
    if(_line STREQUAL "#ifndef _WIN32")
      set(_guarded ON)
    endif()
    if(_line MATCHES "^#include \"([^\"]+)\"" AND NOT _wasGuarded)
      set(_name ${CMAKE_MATCH_1})
      get_filename_component(_dir ${file} DIRECTORY)
      foreach(_base ${_dir} ${PROJECT_SOURCE_DIR}/tests)
        file(REAL_PATH ${_name} _header BASE_DIRECTORY ${_base})
        if(EXISTS ${_header} AND _header MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
          trackloft_needs_stand_in(${_header} _inner)
          if(NOT _inner STREQUAL "")
            file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_header})
            set(_answer "${_rel}, which includes ${_inner}")
          endif()
          break()
        endif()
      endforeach()
      if(NOT _answer STREQUAL "")
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY TRACKLOFT_STAND_IN_${file} "${_answer}")
  set(${out} "${_answer}" PARENT_SCOPE)
endfunction()
