# The backends, a library each, and what several of them share, a library for
# each job. The program (app/main.cpp) links plotter_core and one backend.
#
#   platform_window        what every window shares: the frame's place and scale (layout),
#                          the input rules (window_input)
#   platform_png           the PNG writer (zlib where the toolchain has it)
#   platform_native_image  code addresses of a native executable, for code_offset
#   platform_picture_file  picture files in the pictures folder (POSIX)
#   platform_process       the process's edges: signals or console events, standard
#                          streams (process.h; posix_process.cpp, or win32_process.cpp on Windows)
#   platform_headless      scripted input, readable framebuffer (tests, tools, benchmarks)
#   platform_template      the backend a new one starts from, as a terminal program
#   platform_sdl           the SDL2 window (Linux)
#   platform_x11_image     the SDL2 window's pixels as an image shared with the X server
#   platform_win32         the Windows API window (mingw-w64)
#   platform_web           the page (emscripten)
#
# A new file of a backend joins that backend's list; a file that several
# backends share joins the shared library whose job it does, or starts one
# beside them that those backends link; a file under platform/ itself is the
# core's, which takes it by the glob in CMakeLists.txt.

if(EMSCRIPTEN)
  # The page takes no zlib: its toolchain has none without a download (png.cpp
  # writes stored blocks there).
  add_library(platform_png STATIC platform/backends/png.cpp)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Linked into the .exe (windows.cmake links it statically).
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  add_library(platform_png STATIC platform/backends/png.cpp)
  target_link_libraries(platform_png PUBLIC ZLIB::ZLIB)
else()
  find_package(ZLIB REQUIRED)
  add_library(platform_png STATIC platform/backends/png.cpp)
  target_link_libraries(platform_png PUBLIC ZLIB::ZLIB)
endif()
target_include_directories(platform_png PUBLIC ${CMAKE_SOURCE_DIR})

add_library(platform_window STATIC platform/backends/layout.cpp
  platform/backends/window_input.cpp)
target_include_directories(platform_window PUBLIC ${CMAKE_SOURCE_DIR})

if(EMSCRIPTEN)
  # An object library, so that the calls only the page's script makes
  # (EMSCRIPTEN_KEEPALIVE) are in the program whatever the core calls.
  add_library(platform_web OBJECT platform/backends/web.cpp)
  target_link_libraries(platform_web PUBLIC plotter_core platform_window platform_png)
  return()
endif()

# --- A native executable: Linux or Windows.
add_library(platform_native_image STATIC platform/backends/native_image.cpp)
target_include_directories(platform_native_image PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_native_image PUBLIC ${CMAKE_DL_LIBS})

add_library(platform_headless STATIC platform/backends/headless.cpp)
target_link_libraries(platform_headless PUBLIC plotter_core platform_window platform_png
  platform_native_image)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  add_library(platform_process STATIC platform/backends/win32_process.cpp)
  target_include_directories(platform_process PUBLIC ${CMAKE_SOURCE_DIR})

  add_library(platform_win32 STATIC platform/backends/win32.cpp)
  # Both speak to Windows through its UTF-16 calls and keep std::min and std::max.
  target_compile_definitions(platform_process PRIVATE UNICODE NOMINMAX)
  target_compile_definitions(platform_win32 PRIVATE UNICODE NOMINMAX)
  # shell32, ole32 and winmm are loaded where they are needed (Ctrl+F5, a system
  # without the precise timer), not at every start: none of them is linked.
  target_link_libraries(platform_win32 PUBLIC plotter_core platform_window platform_png
    platform_native_image platform_process gdi32 imm32)
  return()
endif()

# --- POSIX.
add_library(platform_process STATIC platform/backends/posix_process.cpp)
target_include_directories(platform_process PUBLIC ${CMAKE_SOURCE_DIR})

add_library(platform_picture_file STATIC platform/backends/picture_file.cpp)
target_include_directories(platform_picture_file PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_picture_file PUBLIC platform_png platform_language)

# Linked into a program of its own (CMakeLists.txt), so that it stays true to
# the seam.
add_library(platform_template STATIC platform/backends/template.cpp)
target_link_libraries(platform_template PUBLIC plotter_core platform_native_image)

if(PLOTTER_SDL)
  find_package(SDL2 REQUIRED)
  add_library(platform_sdl STATIC platform/backends/sdl.cpp)
  target_link_libraries(platform_sdl PUBLIC plotter_core platform_window platform_picture_file
    platform_process platform_native_image SDL2::SDL2)
  # The window backend asks X whether a window manager runs, and puts its
  # pixels itself through shared memory where it can.
  find_package(X11)
  if(X11_FOUND AND X11_Xext_FOUND)
    add_library(platform_x11_image STATIC platform/backends/x11_image.cpp)
    target_include_directories(platform_x11_image PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(platform_x11_image PUBLIC X11::X11 X11::Xext)
    target_compile_definitions(platform_sdl PRIVATE PLOTTER_X11)
    target_link_libraries(platform_sdl PUBLIC platform_x11_image)
  endif()
endif()
