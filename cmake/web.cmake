# The web page: the program with the browser backend, compiled to WebAssembly
# by Emscripten without any of its ports (they download at build time). The
# build folder then holds the page: index.html, page.js and page.css from web/,
# and plotter.js with plotter.wasm beside them.
target_compile_options(plotter_core PUBLIC -fexceptions)

set(PLOTTER_WEB_LINK_OPTIONS
  -fexceptions
  # The program blocks; ASYNCIFY lets the backend's waits hand the page back to
  # the browser. Calls through pointers stay instrumented: with -fexceptions a
  # call that may throw goes through the run-time's invoke wrappers, and so does
  # the way to some waits (a terminal read under a std::string's cleanup).
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  # Run-time errors name the failing call by its return address.
  -sUSE_OFFSET_CONVERTER
  -sENVIRONMENT=web -sFILESYSTEM=0)

add_executable(plotter app/main.cpp platform/backends/web.cpp)
target_link_libraries(plotter PRIVATE plotter_core)
set_target_properties(plotter PROPERTIES SUFFIX .js)
target_link_options(plotter PRIVATE ${PLOTTER_WEB_LINK_OPTIONS})

# The page's build with the loop's passes and waits counted (bench/web.js).
add_executable(plotter_counted EXCLUDE_FROM_ALL
  app/main.cpp platform/backends/web.cpp bench/counted/counter.cpp)
target_link_libraries(plotter_counted PRIVATE plotter_core)
set_target_properties(plotter_counted PROPERTIES SUFFIX .js)
target_link_options(plotter_counted PRIVATE ${PLOTTER_WEB_LINK_OPTIONS}
  "LINKER:--wrap=_Z11readoutstepv" "LINKER:--wrap=_ZN8platform7backend10next_eventERNS_5EventEi")

foreach(file index.html page.js page.css)
  configure_file(${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()
