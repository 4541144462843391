# Calls that tests, fuzz targets and benchmarks watch by wrapping them at link
# time (the linker's --wrap): each as NAME=SYMBOL, the call's mangled name, in
# this one list. plotter_wrap(TARGET NAME...) wraps them for a target, whose
# sources then define WRAP_NAME and call REAL_NAME from the generated header
# wrapped.h.
set(PLOTTER_WRAPPED
  intr=_Z4intrhR9registers                              # intr(std::uint8_t, registers&)
  readoutstep=_Z11readoutstepv                          # readoutstep()
  finishplot=_Z10finishplotv                            # finishplot()
  next_event=_ZN8platform7backend10next_eventERNS_5EventEi # platform::backend::next_event
  sleep_us=_ZN8platform7backend8sleep_usEm              # platform::backend::sleep_us, 64-bit Linux
  link=link                                             # link(2), for a file system without links
  linkat=linkat                                         # linkat(2), likewise
)

set(wrapped_header "// Generated from cmake/wrapped.cmake; do not edit.\n#pragma once\n")
foreach(entry ${PLOTTER_WRAPPED})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 symbol)
  string(APPEND wrapped_header "#define WRAP_${name} __wrap_${symbol}\n#define REAL_${name} __real_${symbol}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/wrapped.h CONTENT "${wrapped_header}")

function(plotter_wrap target)
  foreach(name ${ARGN})
    set(symbol "")
    foreach(entry ${PLOTTER_WRAPPED})
      if(entry MATCHES "^${name}=(.+)$")
        set(symbol ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(NOT symbol)
      message(FATAL_ERROR "plotter_wrap: no call named ${name} in PLOTTER_WRAPPED")
    endif()
    target_link_options(${target} PRIVATE "LINKER:--wrap=${symbol}")
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
