# Cross-compiles for 64-bit Windows with Debian's mingw-w64 compiler, its
# posix-thread variant (std::thread and std::mutex work on winpthreads).
# TRACKLOFT_WINDOWS_DEPS names the folder of the dependencies built for
# Windows (scripts/windows-deps); it is searched with the compiler's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRACKLOFT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRACKLOFT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRACKLOFT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TRACKLOFT_MINGW}-windres)
set(CMAKE_AR ${TRACKLOFT_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TRACKLOFT_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRACKLOFT_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${TRACKLOFT_MINGW} ${TRACKLOFT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
