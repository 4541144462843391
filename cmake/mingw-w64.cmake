# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC, the POSIX
# threads flavour, which std::thread and std::mutex need).
#   cmake --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PLOTTER_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLOTTER_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLOTTER_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLOTTER_MINGW_TRIPLE}-windres)
# Libraries and headers (zlib) from the target's tree only; programs from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PLOTTER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
