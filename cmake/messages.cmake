# Messages of our own in the person's language: po/ru.po, compiled at build
# time by tools/pogen into po_ru.h, which platform/language.h includes.
set(PLOTTER_PO ${CMAKE_SOURCE_DIR}/po/ru.po)
set(PLOTTER_MESSAGES ${CMAKE_BINARY_DIR}/generated/po_ru.h)
if(CMAKE_CROSSCOMPILING)
  # A cross build (the page, Windows) runs a pogen built for the build machine,
  # as tools/web-build.sh and tools/windows-build.sh build it, in host/.
  set(PLOTTER_HOST_POGEN ${CMAKE_BINARY_DIR}/host/pogen CACHE FILEPATH
    "pogen (tools/pogen.cpp) built for this machine")
  if(NOT EXISTS "${PLOTTER_HOST_POGEN}")
    message(FATAL_ERROR "PLOTTER_HOST_POGEN must name a pogen built for this machine")
  endif()
  set(PLOTTER_POGEN ${PLOTTER_HOST_POGEN})
else()
  add_executable(pogen tools/pogen.cpp)
  set(PLOTTER_POGEN pogen)
endif()
add_custom_command(
  OUTPUT ${PLOTTER_MESSAGES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${PLOTTER_POGEN} ${PLOTTER_MESSAGES} ${PLOTTER_PO}
  DEPENDS ${PLOTTER_POGEN} ${PLOTTER_PO}
  COMMENT "Compiling po/ru.po"
  VERBATIM)
add_custom_target(plotter_messages DEPENDS ${PLOTTER_MESSAGES})
# The lookup, a library of its own: the program's core and the desktop's
# picture files both use it, and it comes after both on the link line.
add_library(platform_language STATIC platform/language.cpp)
target_include_directories(platform_language PUBLIC ${CMAKE_SOURCE_DIR}
  ${CMAKE_BINARY_DIR}/generated)
add_dependencies(platform_language plotter_messages)
