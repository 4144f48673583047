# The Windows build (cmake/mingw-w64-x86_64.cmake, scripts/build-windows): the
# sources compile against the real Windows headers and link the system's import
# libraries; everything else is linked in statically, so that a program needs
# no DLL beside it.

# The dependencies built for Windows (scripts/windows-deps); zlib is Debian's.
if(NOT TRACKLOFT_WINDOWS_DEPS)
  message(FATAL_ERROR "TRACKLOFT_WINDOWS_DEPS names no folder: build with scripts/build-windows")
endif()
# The libraries found in an older dependency folder are looked up again in the
# folder given now.
if(TRACKLOFT_WINDOWS_DEPS_USED AND NOT TRACKLOFT_WINDOWS_DEPS_USED STREQUAL TRACKLOFT_WINDOWS_DEPS)
  get_cmake_property(_variables CACHE_VARIABLES)
  foreach(_variable ${_variables})
    get_property(_value CACHE ${_variable} PROPERTY VALUE)
    string(FIND "${_value}" "${TRACKLOFT_WINDOWS_DEPS_USED}" _at)
    if(_at EQUAL 0)
      unset(${_variable} CACHE)
    endif()
  endforeach()
endif()
set(TRACKLOFT_WINDOWS_DEPS_USED ${TRACKLOFT_WINDOWS_DEPS} CACHE INTERNAL "")

set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)
list(APPEND CMAKE_PREFIX_PATH ${TRACKLOFT_WINDOWS_DEPS})
# expat is linked in: its header must declare no DLL imports.
add_compile_definitions(XML_STATIC)

# curl's package names libssh2 by its file alone, so that nothing puts what
# libssh2 needs (OpenSSL, zlib) after it on the link line: libssh2's own
# package knows.
find_package(Libssh2 CONFIG REQUIRED)
find_package(CURL CONFIG REQUIRED)
get_target_property(_curl_libraries CURL::libcurl INTERFACE_LINK_LIBRARIES)
list(TRANSFORM _curl_libraries REPLACE "^.*/libssh2\\.a$" "Libssh2::libssh2")
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_LIBRARIES "${_curl_libraries}")

# libgcc, libstdc++ and winpthread go into the program.
add_link_options(-static)

# The system DLLs that are not among Windows' known DLLs: imported as usual,
# the loader would look for them in the program's folder first, before
# WinMain, and a planted copy there would be loaded. They are delay-loaded
# instead: the program limits the search to the system folder first thing
# (trackloftmain.cpp), and its calls find them there. Common controls is no
# known DLL either (its version 6 comes through the manifest); Wine's loads a
# theme library by name when it is loaded, and Wine's common dialogs import
# it, so both wait for the limit too. The image's load configuration
# (resources/loadconfig.cpp) tells Windows' loader the same for every import;
# Wine 8 does not read it.
set(TRACKLOFT_DELAY_LOADED winmm msimg32 crypt32 bcrypt version wsock32 windowscodecs comctl32 comdlg32)
find_program(TRACKLOFT_NM ${TRACKLOFT_MINGW}-nm REQUIRED)
find_program(TRACKLOFT_DLLTOOL ${TRACKLOFT_MINGW}-dlltool REQUIRED)
find_program(TRACKLOFT_OBJCOPY ${TRACKLOFT_MINGW}-objcopy REQUIRED)
find_program(TRACKLOFT_PYTHON python3 REQUIRED)

# A module-definition file of the functions the system DLL <dll> exports, as
# its import library lists them.
function(trackloft_dll_exports dll def)
  find_library(_import_library NAMES ${dll} REQUIRED NO_CACHE)
  execute_process(COMMAND ${TRACKLOFT_NM} ${_import_library} OUTPUT_VARIABLE _symbols RESULT_VARIABLE _failed)
  string(REGEX MATCHALL " I __imp_[^ \n]+" _imports "${_symbols}")
  if(_failed OR NOT _imports)
    message(FATAL_ERROR "no exports of ${dll} in ${_import_library}")
  endif()
  list(TRANSFORM _imports REPLACE "^ I __imp_" "")
  list(REMOVE_DUPLICATES _imports)
  list(SORT _imports)
  list(JOIN _imports "\n" _exports)
  file(WRITE ${def} "LIBRARY ${dll}.dll\nEXPORTS\n${_exports}\n")
endfunction()

foreach(_dll ${TRACKLOFT_DELAY_LOADED})
  set(_def ${PROJECT_BINARY_DIR}/delayload/${_dll}.def)
  set(_library ${PROJECT_BINARY_DIR}/delayload/lib${_dll}-delay.a)
  trackloft_dll_exports(${_dll} ${_def})
  execute_process(COMMAND ${TRACKLOFT_DLLTOOL} --input-def ${_def} --dllname ${_dll}.dll --output-delaylib ${_library}
    RESULT_VARIABLE _failed)
  if(_failed)
    message(FATAL_ERROR "dlltool made no delay-load library of ${_dll}")
  endif()
  add_library(trackloft_delay_${_dll} STATIC IMPORTED)
  set_target_properties(trackloft_delay_${_dll} PROPERTIES IMPORTED_LOCATION ${_library})
endforeach()

# The libraries' own lists name these DLLs too: they are delay-loaded there
# as well, or the first list on the link line would import them as usual.
# OpenSSL's targets are made here, before the build's own search finds them.
find_package(OpenSSL REQUIRED)
foreach(_target CURL::libcurl Libssh2::libssh2 OpenSSL::SSL OpenSSL::Crypto)
  if(NOT TARGET ${_target})
    continue()
  endif()
  set(_properties INTERFACE_LINK_LIBRARIES IMPORTED_LINK_INTERFACE_LIBRARIES)
  get_target_property(_configurations ${_target} IMPORTED_CONFIGURATIONS)
  foreach(_configuration ${_configurations})
    list(APPEND _properties IMPORTED_LINK_INTERFACE_LIBRARIES_${_configuration})
  endforeach()
  foreach(_property ${_properties})
    get_target_property(_libraries ${_target} ${_property})
    if(NOT _libraries)
      continue()
    endif()
    foreach(_dll ${TRACKLOFT_DELAY_LOADED})
      list(TRANSFORM _libraries REPLACE "^${_dll}$" "trackloft_delay_${_dll}")
      list(TRANSFORM _libraries REPLACE "^\\$<LINK_ONLY:${_dll}>$" "$<LINK_ONLY:trackloft_delay_${_dll}>")
    endforeach()
    set_target_properties(${_target} PROPERTIES ${_property} "${_libraries}")
  endforeach()
endforeach()

# The system DLLs the framework calls. Direct2D, DirectWrite, the multimedia
# class scheduler, image help and HTML Help are loaded at run time.
add_library(win32_system INTERFACE)
target_link_libraries(win32_system INTERFACE
  user32 gdi32 trackloft_delay_msimg32 gdiplus trackloft_delay_windowscodecs ole32 oleaut32 uuid
  trackloft_delay_comctl32 trackloft_delay_comdlg32 shell32 shlwapi advapi32 ws2_32 trackloft_delay_wsock32
  trackloft_delay_crypt32 trackloft_delay_bcrypt trackloft_delay_winmm trackloft_delay_version imm32)

# The resources of a program, compiled by windres into it: the framework's
# built-in translation table, and the icon and version information of
# <name>.rc.in in the program's resources/ folder.
function(trackloft_windows_resources target name)
  set(TRACKLOFT_FRAME_RC ${PROJECT_BINARY_DIR}/frame/frame.rc)
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/${name}.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
  file(GLOB _files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*)
  set_source_files_properties(${_rc} PROPERTIES OBJECT_DEPENDS "${TRACKLOFT_FRAME_RC};${TRACKLOFT_TRANSLATION_XML};${_files}")
endfunction()

# What ships of a program: its load configuration pointed at (see
# TRACKLOFT_DELAY_LOADED), and the image without its debug data, which goes
# to <name>.debug beside it (linked by name and checksum: gdb finds it there).
function(trackloft_windows_ship target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/resources/loadconfig.cpp)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TRACKLOFT_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/pe-load-config $<TARGET_FILE_NAME:${target}>
    COMMAND ${TRACKLOFT_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_BASE_NAME:${target}>.debug
    COMMAND ${TRACKLOFT_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE_BASE_NAME:${target}>.debug
      $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
