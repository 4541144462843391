# The web page: the program with the browser backend, compiled to WebAssembly
# by Emscripten without any of its ports (they download at build time). The
# page's files, and nothing else, go into site/ in the build folder: index.html,
# the service worker and the manifest from web/, page.js, page.css, plotter.js
# and plotter.wasm under names with a hash of their bytes (web_site.cmake), and
# the icons, drawn by the icon tool built for this machine (tools/web-build.sh
# builds it, with the glyph generator, in host/).
# No exceptions: nothing on the page catches one, so a throw ends the program
# as an abort does (the page says so). Exceptions would cost the loop: the
# JavaScript ones put an invoke wrapper round every call that may throw, and
# this emscripten's ASYNCIFY cannot instrument the WebAssembly ones.
set(PLOTTER_WEB_LINK_OPTIONS
  # The program blocks; ASYNCIFY lets the backend's waits hand the page back to
  # the browser. Only direct calls lead to a wait, none through a pointer.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_IMPORTS=js_wait
  # Run-time errors name the failing call by its return address, which the
  # browser's stack trace gives.
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/backends/web_return_address.js"
  # The fine clock, performance.now itself.
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/backends/web_clock.js"
  -sENVIRONMENT=web -sFILESYSTEM=0)

add_executable(plotter app/main.cpp)
target_link_libraries(plotter PRIVATE plotter_core platform_web)
set_target_properties(plotter PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)
target_link_options(plotter PRIVATE ${PLOTTER_WEB_LINK_OPTIONS})
set_target_properties(plotter PROPERTIES
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/platform/backends/web_return_address.js;${CMAKE_SOURCE_DIR}/platform/backends/web_clock.js")

# The page's build with the loop's passes and waits counted (bench/web.js).
add_executable(plotter_counted EXCLUDE_FROM_ALL app/main.cpp bench/counted/counter.cpp)
target_link_libraries(plotter_counted PRIVATE plotter_core platform_web)
# Kept out of the site: bench/web.js serves it in the page's place.
set_target_properties(plotter_counted PROPERTIES SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/counted)
target_link_options(plotter_counted PRIVATE ${PLOTTER_WEB_LINK_OPTIONS})
set_target_properties(plotter_counted PROPERTIES
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/platform/backends/web_return_address.js;${CMAKE_SOURCE_DIR}/platform/backends/web_clock.js")
plotter_wrap(plotter_counted readoutstep)

set(PLOTTER_SITE ${CMAKE_BINARY_DIR}/site)
configure_file(${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${PLOTTER_SITE}/manifest.webmanifest
  COPYONLY)
set(web_sources index.html page.js page.css sw.js)
list(TRANSFORM web_sources PREPEND ${CMAKE_SOURCE_DIR}/web/)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PLOTTER_SITE}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM_DIR=${CMAKE_BINARY_DIR}/program -DWEB_DIR=${CMAKE_SOURCE_DIR}/web
    -DSITE=${PLOTTER_SITE} -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS plotter ${web_sources} ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "Putting the page's files, named by their hashes, into the site")
add_custom_target(web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)

# The favicon's sizes and the installed app's.
set(PLOTTER_HOST_ICON ${CMAKE_BINARY_DIR}/host/plotter_icon CACHE FILEPATH
  "The icon tool (tools/icon.cpp) built for this machine")
if(NOT EXISTS "${PLOTTER_HOST_ICON}")
  message(FATAL_ERROR "PLOTTER_HOST_ICON must name the icon tool built for this machine "
    "(tools/web-build.sh builds it)")
endif()
set(PLOTTER_WEB_ICON_SIZES 32 64 192 512)
set(web_icons)
foreach(size ${PLOTTER_WEB_ICON_SIZES})
  set(icon ${PLOTTER_SITE}/icons/${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PLOTTER_SITE}/icons
    COMMAND ${PLOTTER_HOST_ICON} ${icon} ${size}
    DEPENDS ${PLOTTER_HOST_ICON}
    COMMENT "Drawing the page's ${size} x ${size} icon")
  list(APPEND web_icons ${icon})
endforeach()
# The installed app's icon that a launcher may cut to its own shape.
set(icon ${PLOTTER_SITE}/icons/maskable-512.png)
add_custom_command(OUTPUT ${icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PLOTTER_SITE}/icons
  COMMAND ${PLOTTER_HOST_ICON} ${icon} 512 maskable
  DEPENDS ${PLOTTER_HOST_ICON}
  COMMENT "Drawing the page's maskable icon")
list(APPEND web_icons ${icon})
add_custom_target(web_icons ALL DEPENDS ${web_icons})
