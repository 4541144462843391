# Glyph tables, generated at build time from console fonts of the Debian
# package console-setup-linux. PLOTTER_FONT_SOURCES lists the generated source.
# The 8 x 8 font with the true Cyrillic letters comes first; the second one
# fills in the pictures of the control bytes that the first lacks.
set(PLOTTER_FONT_DIR /usr/share/consolefonts CACHE PATH "Directory of the console fonts")
set(PLOTTER_FONT8 ${PLOTTER_FONT_DIR}/FullCyrSlav-VGA8.psf.gz ${PLOTTER_FONT_DIR}/Uni2-VGA8.psf.gz)
set(PLOTTER_FONT16 ${PLOTTER_FONT_DIR}/FullCyrSlav-VGA16.psf.gz)
foreach(font ${PLOTTER_FONT8} ${PLOTTER_FONT16})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR
      "Console font ${font} is missing: install the Debian package console-setup-linux "
      "(apt-get install console-setup-linux)")
  endif()
endforeach()

if(CMAKE_CROSSCOMPILING)
  # A cross build (the web page) runs a fontgen built for the build machine.
  set(PLOTTER_HOST_FONTGEN "" CACHE FILEPATH "fontgen built for the build machine")
  if(NOT EXISTS "${PLOTTER_HOST_FONTGEN}")
    message(FATAL_ERROR "PLOTTER_HOST_FONTGEN must name a fontgen built for this machine")
  endif()
  set(PLOTTER_FONTGEN ${PLOTTER_HOST_FONTGEN})
else()
  find_package(ZLIB REQUIRED)
  add_executable(fontgen tools/fontgen.cpp)
  target_include_directories(fontgen PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fontgen PRIVATE ZLIB::ZLIB)
  set(PLOTTER_FONTGEN fontgen)
endif()

set(PLOTTER_GLYPHS ${CMAKE_BINARY_DIR}/generated/glyphs.cpp)
add_custom_command(
  OUTPUT ${PLOTTER_GLYPHS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${PLOTTER_FONTGEN} ${PLOTTER_GLYPHS} ${PLOTTER_FONT16} ${PLOTTER_FONT8}
  DEPENDS ${PLOTTER_FONTGEN} ${PLOTTER_FONT8} ${PLOTTER_FONT16}
  COMMENT "Generating glyph tables from the console fonts"
  VERBATIM)
set(PLOTTER_FONT_SOURCES ${PLOTTER_GLYPHS})
# For targets in other folders that compile the glyphs: they must wait for them.
add_custom_target(plotter_glyphs DEPENDS ${PLOTTER_GLYPHS})
