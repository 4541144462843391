# The desktop: the plotter with the SDL2 window backend (platform_sdl,
# backends.cmake); installing it and packaging it for Debian: the program, a
# desktop entry, icons drawn at build time by the plotter's own graphics
# operations (tools/icon.cpp) and a manual page.
#
#   cmake --install build --prefix ~/.local
#   cpack --config build/CPackConfig.cmake -B build/package   # plotter_VERSION_amd64.deb

if(NOT PLOTTER_SDL)
  return()
endif()

add_executable(plotter app/main.cpp)
target_link_libraries(plotter PRIVATE plotter_core platform_sdl)

include(GNUInstallDirs)

add_executable(plotter_icon tools/icon.cpp)
target_link_libraries(plotter_icon PRIVATE platform_headless)

set(PLOTTER_ICON_SIZES 32 48 64 128 256)
set(icon_files)
foreach(size ${PLOTTER_ICON_SIZES})
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}/plotter.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND plotter_icon ${icon} ${size}
    DEPENDS plotter_icon
    COMMENT "Drawing the ${size} x ${size} icon")
  list(APPEND icon_files ${icon})
  install(FILES ${icon}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages are kept compressed, as Debian's are: the English one, and the
# Russian one that man shows under a Russian locale.
set(man_page ${CMAKE_BINARY_DIR}/plotter.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/plotter.1 > ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/plotter.1
  COMMENT "Compressing the manual page")
set(man_page_ru ${CMAKE_BINARY_DIR}/man/ru/plotter.1.gz)
add_custom_command(OUTPUT ${man_page_ru}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/ru
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/plotter.ru.1 > ${man_page_ru}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/plotter.ru.1
  COMMENT "Compressing the Russian manual page")

# The changelog, compressed as Debian keeps it; the package is native (its
# version has no Debian revision), so it is the one changelog.
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/changelog
  COMMENT "Compressing the changelog")
add_custom_target(desktop_files ALL DEPENDS ${icon_files} ${man_page} ${man_page_ru} ${changelog})

# The copyright file in Debian's machine-readable format, made from LICENSE:
# its copyright line gives the holders, the rest is the licence's text.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\" before the licence's text")
endif()
set(copyright_holders "${CMAKE_MATCH_1}")
# Continuation lines start with a blank; an empty one is written " .".
string(REPLACE "\n\n" "\n.\n" licence_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: plotter
Upstream-Contact: plotter developers <plotter@example.org>
Comment: The program's glyphs are made at build time from the console fonts
 FullCyrSlav-VGA8, Uni2-VGA8 and FullCyrSlav-VGA16 of Debian's package
 console-setup-linux, which its copyright file declares public domain.

Files: *
Copyright: @copyright_holders@
License: Expat
@licence_text@
")

install(TARGETS plotter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/plotter.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${man_page_ru} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
install(FILES ${changelog} ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plotter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "plotter developers <plotter@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive plotter of elementary functions")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Plots seven families of elementary functions on a Cartesian field with the\n\
mouse: parabolas, lines, roots, circles, sines and cosines, with parameters\n\
typed on the keyboard. It talks Russian and shows a 640 x 480, 16-colour\n\
picture scaled to the screen.")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The dependencies are the libraries the program is linked with, as
# dpkg-shlibdeps finds them; the fonts are built in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Only what the install rules above name.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};plotter;ALL;/")
include(CPack)
