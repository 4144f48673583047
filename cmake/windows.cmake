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

# The system DLLs the framework calls. Direct2D, DirectWrite, the multimedia
# class scheduler, image help and HTML Help are loaded at run time.
add_library(win32_system INTERFACE)
target_link_libraries(win32_system INTERFACE
  user32 gdi32 msimg32 gdiplus windowscodecs ole32 oleaut32 uuid comctl32 comdlg32
  shell32 shlwapi advapi32 ws2_32 wsock32 crypt32 bcrypt winmm version imm32)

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

