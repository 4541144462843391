# Windows: the plotter as one .exe over the Windows API (platform/backends/win32.cpp),
# cross-compiled by Debian's mingw-w64 and linked statically, so that it needs
# system DLLs only; its icon (drawn by tools/icon.cpp with the plotter's own
# graphics operations, built for this machine), version resource and manifest;
# a ZIP for people to copy (CPack); the suite built for Windows, and the window
# driven as a person would, under Wine when it is there.
#
#   bash tools/windows-build.sh     the host tools first, then the "windows" workflow preset
set(PLOTTER_VERSION ${PROJECT_VERSION})
enable_language(RC)

# The C++ run-time, winpthreads and zlib go into each program.
add_link_options(-static)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_library(platform_layout STATIC platform/backends/layout.cpp platform/backends/window_input.cpp)
target_include_directories(platform_layout PUBLIC ${CMAKE_SOURCE_DIR})

add_library(platform_png STATIC platform/backends/png.cpp)
target_include_directories(platform_png PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_png PUBLIC ZLIB::ZLIB)

add_library(platform_win32 STATIC platform/backends/win32.cpp platform/backends/win32_process.cpp
  platform/backends/native_image.cpp)
# shell32, ole32 and winmm are loaded where they are needed (Ctrl+F5, a system
# without the precise timer), not at every start: none of them is linked.
target_link_libraries(platform_win32 PUBLIC plotter_core platform_layout platform_png
  gdi32 imm32)

# --- Resources: the icon in eight sizes, the version and the manifest.
set(PLOTTER_HOST_ICON ${CMAKE_BINARY_DIR}/host/plotter_icon CACHE FILEPATH
  "The icon tool (tools/icon.cpp) built for this machine")
if(NOT EXISTS "${PLOTTER_HOST_ICON}")
  message(FATAL_ERROR "PLOTTER_HOST_ICON must name the icon tool built for this machine "
    "(tools/windows-build.sh builds it)")
endif()
# The icon file's packer runs here too; it reads the drawn pictures with libpng.
find_program(PLOTTER_HOST_CXX NAMES c++ g++ REQUIRED)
set(ico_tool ${CMAKE_BINARY_DIR}/host/ico)
add_custom_command(OUTPUT ${ico_tool}
  COMMAND ${PLOTTER_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -o ${ico_tool}
    ${CMAKE_SOURCE_DIR}/tools/ico.cpp -lpng
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/ico.cpp
  COMMENT "Building the icon file's packer for this machine"
  VERBATIM)
set(icon_pictures)
# Each size Windows asks for at 100 % to 250 % (small icons at 16 to 40,
# large ones at 32 to 64, the 256 of Explorer's large views).
foreach(size 16 20 24 32 40 48 64 256)
  set(picture ${CMAKE_BINARY_DIR}/icons/${size}.png)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${PLOTTER_HOST_ICON} ${picture} ${size}
    DEPENDS ${PLOTTER_HOST_ICON}
    COMMENT "Drawing the ${size} x ${size} icon"
    VERBATIM)
  list(APPEND icon_pictures ${picture})
endforeach()
set(icon_file ${CMAKE_BINARY_DIR}/plotter.ico)
add_custom_command(OUTPUT ${icon_file}
  COMMAND ${ico_tool} ${icon_file} ${icon_pictures}
  DEPENDS ${ico_tool} ${icon_pictures}
  COMMENT "Packing the icons into plotter.ico"
  VERBATIM)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
set(version_dotted "${PLOTTER_VERSION}.0")
string(REPLACE "." "," version_words "${version_dotted}")

# Per-monitor DPI aware, so that Windows does not blur the picture by
# stretching it; the systems it was made for; no elevation.
set(manifest ${CMAKE_BINARY_DIR}/plotter.exe.manifest)
file(CONFIGURE OUTPUT ${manifest} @ONLY CONTENT
[[<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="plotter" version="@version_dotted@" processorArchitecture="amd64"/>
  <description>Plotter of elementary functions</description>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
      <supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>
      <supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>
      <supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>
    </application>
  </compatibility>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
</assembly>
]])
set(resources ${CMAKE_BINARY_DIR}/plotter.rc)
file(CONFIGURE OUTPUT ${resources} @ONLY CONTENT
[[// Generated by cmake/windows.cmake.
#pragma code_page(65001)
#include <winver.h>

1 ICON "@icon_file@"
1 24 "@manifest@"

1 VERSIONINFO
FILEVERSION @version_words@
PRODUCTVERSION @version_words@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "plotter developers"
      VALUE "FileDescription", "Plotter of elementary functions"
      VALUE "FileVersion", "@PLOTTER_VERSION@"
      VALUE "InternalName", "plotter"
      VALUE "LegalCopyright", "@copyright_line@, MIT License"
      VALUE "OriginalFilename", "plotter.exe"
      VALUE "ProductName", "Plotter"
      VALUE "ProductVersion", "@PLOTTER_VERSION@"
    END
    BLOCK "041904B0"
    BEGIN
      VALUE "CompanyName", "Разработчики графопостроителя"
      VALUE "FileDescription", "Построение графиков элементарных функций"
      VALUE "FileVersion", "@PLOTTER_VERSION@"
      VALUE "InternalName", "plotter"
      VALUE "LegalCopyright", "@copyright_line@, лицензия MIT"
      VALUE "OriginalFilename", "plotter.exe"
      VALUE "ProductName", "Графопостроитель"
      VALUE "ProductVersion", "@PLOTTER_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x419, 1200
  END
END
]])
set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS "${icon_file};${manifest}")

add_executable(plotter WIN32 app/main.cpp ${resources})
target_link_libraries(plotter PRIVATE plotter_core platform_win32)

# The yardstick for the first frame under Wine (bench/wine/run.sh).
add_executable(bench_bare_win32 WIN32 bench/wine/bare.cpp)
target_link_libraries(bench_bare_win32 PRIVATE gdi32)
target_link_options(bench_bare_win32 PRIVATE -municode)

# --- The ZIP: the program, a short README in Russian and English and the
# licence, as text files with Windows line ends.
set(zip_readme ${CMAKE_BINARY_DIR}/README.txt)
file(CONFIGURE OUTPUT ${zip_readme} @ONLY NEWLINE_STYLE CRLF CONTENT
[[Графопостроитель @PLOTTER_VERSION@ / Plotter @PLOTTER_VERSION@
==========================================

Русский
-------
Построение графиков элементарных функций мышью: парабола, прямая, корень,
окружность, y = x·|x|, синус и косинус. Программа не требует установки:
запустите plotter.exe (его можно скопировать куда угодно, другие файлы
ему не нужны). Работает в Windows 7 и новее.

- Щелчок мышью открывает меню; квадратик слева от пункта строит график.
  Параметры вводятся с клавиатуры через пробел, затем Enter. Число пишется
  с точкой (0.5), не с запятой: иначе программа завершится с ошибкой 106.
- Alt+Enter — окно или полный экран. Ctrl+F5 — сохранить картинку в папку
  «Изображения» (plotter-ГГГГММДД-ЧЧММСС.png). Alt+F4 или крестик в меню —
  выход.
- После ошибки времени выполнения сообщение остаётся на экране до нажатия
  клавиши или кнопки мыши.

English
-------
An interactive plotter of elementary functions (the program talks Russian):
parabolas, lines, roots, circles, y = x·|x|, sines and cosines. Nothing to
install: run plotter.exe (copy it anywhere; it needs no other file).
It runs on Windows 7 and later.

- A click brings up the menu; the square box left of an item plots it.
  Type the parameters separated by blanks, then Enter. A number is written
  with a point (0.5), not a comma: a comma ends the program with run-time
  error 106.
- Alt+Enter switches between full screen and a window. Ctrl+F5 saves the
  picture in your Pictures folder (plotter-YYYYMMDD-HHMMSS.png). Alt+F4 or
  the cross box of the menu ends the program.
- After a run-time error its message stays on the screen until you press
  a key or a mouse button.

Started from a command prompt, the program writes run-time errors there
too. The program is MIT-licensed: see LICENSE.txt.
]])
set(zip_licence ${CMAKE_BINARY_DIR}/LICENSE.txt)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
file(CONFIGURE OUTPUT ${zip_licence} CONTENT "${licence_text}" NEWLINE_STYLE CRLF)

install(TARGETS plotter RUNTIME DESTINATION .)
install(FILES ${zip_readme} ${zip_licence} DESTINATION .)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME plotter)
set(CPACK_PACKAGE_VENDOR "plotter developers")
set(CPACK_PACKAGE_VERSION ${PLOTTER_VERSION})
set(CPACK_SYSTEM_NAME windows-x64)
# The installer, the same files: an installer script of our own
# (cmake/nsis/NSIS.template.in), as CPack's asks for an administrator and
# installs for all users.
set(CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake/nsis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Plotter)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY plotter)
set(CPACK_NSIS_MUI_ICON ${icon_file})
set(CPACK_NSIS_MUI_UNIICON ${icon_file})
set(CPACK_RESOURCE_FILE_LICENSE ${zip_licence})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};plotter;ALL;/")
include(CPack)

# --- Tests: the suite on the scripted backend, as on Linux but for what only
# a desktop system has (the POSIX process's edges, picture folders) and the sines that
# need MPFR; and under Wine, the suite and the window driven with XTest.
if(NOT PLOTTER_TESTS)
  return()
endif()
enable_testing()
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(platform_headless STATIC platform/backends/headless.cpp platform/backends/native_image.cpp)
target_link_libraries(platform_headless PUBLIC plotter_core platform_layout platform_png)

file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
list(REMOVE_ITEM test_sources ${CMAKE_SOURCE_DIR}/tests/desktop_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/real_trig_test.cpp)
add_executable(plotter_tests ${test_sources})
target_include_directories(plotter_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/wine/shim)
target_link_libraries(plotter_tests PRIVATE platform_headless platform_layout gtest gtest_main)
plotter_wrap(plotter_tests intr)

# What Ctrl+C in a console is tested from (tests/wine/console_break.sh).
add_executable(console_parent tests/wine/console_parent.cpp)
target_link_options(console_parent PRIVATE -municode)

add_test(NAME windows.package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/package.bash
  ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(windows.package PROPERTIES TIMEOUT 120)

find_program(PLOTTER_WINE wine)
if(NOT PLOTTER_WINE)
  message(STATUS "No wine: the Windows programs are built but not tested")
  return()
endif()
# One Wine prefix and one X display for the whole run (wine.start), reused by
# every case and taken away at the end (wine.stop). The session's folder,
# the prefix's 700 MB with it, lies in the temporary folder, not in the build
# tree, one for each build tree.
string(MD5 build_id "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${build_id}" 0 12 build_id)
set(wine_tmp /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(wine_tmp "$ENV{TMPDIR}")
endif()
set(wine_dir "${wine_tmp}/plotter-wine-${build_id}")
set(wine_env "WINE=${PLOTTER_WINE}" "PLOTTER_WINE_DIR=${wine_dir}")
add_test(NAME wine.start COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/session.bash start)
add_test(NAME wine.stop COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/session.bash stop)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_env}" TIMEOUT 120)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}")

add_test(NAME wine.suite COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/session.bash suite
  $<TARGET_FILE:plotter_tests>)
set_tests_properties(wine.suite PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}"
  TIMEOUT 600)

file(GLOB wine_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*.sh)
foreach(t ${wine_tests})
  get_filename_component(name ${t} NAME_WE)
  add_test(NAME wine.${name} COMMAND bash ${t} $<TARGET_FILE:plotter>)
  # One window at a time on the shared display.
  set_tests_properties(wine.${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_display
    ENVIRONMENT "${wine_env}" TIMEOUT 180)
endforeach()
add_test(NAME wine.installer COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/installer.bash
  ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(wine.installer PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_display
  ENVIRONMENT "${wine_env}" TIMEOUT 180)
