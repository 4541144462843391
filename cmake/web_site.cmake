# Puts one build of the page into SITE: the program (PROGRAM_DIR/plotter.js and
# plotter.wasm) and the page's script and style sheet (WEB_DIR) under names
# that carry a hash of their bytes, index.html naming them, and the service
# worker knowing them. A browser or a cache then never pairs one build's
# script with another's WebAssembly: a new build is new names, which only the
# new index.html knows.
#
#   cmake -DPROGRAM_DIR=... -DWEB_DIR=... -DSITE=... -P cmake/web_site.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var PROGRAM_DIR WEB_DIR SITE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web_site.cmake needs -D${var}=...")
  endif()
endforeach()

set(hashed)
set(build_id "")
foreach(pair "${WEB_DIR}/page.js;page;js" "${WEB_DIR}/page.css;page;css"
             "${PROGRAM_DIR}/plotter.js;plotter;js" "${PROGRAM_DIR}/plotter.wasm;plotter;wasm")
  list(GET pair 0 from)
  list(GET pair 1 stem)
  list(GET pair 2 ext)
  file(SHA256 "${from}" sum)
  string(SUBSTRING "${sum}" 0 12 short)
  set(name "${stem}.${short}.${ext}")
  string(TOUPPER "${stem}_${ext}" key)
  set(${key} "${name}")
  string(APPEND build_id "${short}")
  list(APPEND hashed "${name}")
  if(NOT EXISTS "${SITE}/${name}")
    file(COPY_FILE "${from}" "${SITE}/${name}")
  endif()
endforeach()

# Earlier builds' files go, so that the site is one build.
file(GLOB old RELATIVE "${SITE}" "${SITE}/page.*" "${SITE}/plotter.*")
foreach(name ${old})
  if(NOT name IN_LIST hashed)
    file(REMOVE "${SITE}/${name}")
  endif()
endforeach()

string(SHA256 build_id "${build_id}")
string(SUBSTRING "${build_id}" 0 12 BUILD_ID)
set(PLOTTER_FILES "'${PAGE_JS}', '${PAGE_CSS}', '${PLOTTER_JS}', '${PLOTTER_WASM}'")
foreach(file index.html sw.js)
  file(READ "${WEB_DIR}/${file}" text)
  foreach(key PAGE_JS PAGE_CSS PLOTTER_JS PLOTTER_WASM BUILD_ID PLOTTER_FILES)
    string(REPLACE "@${key}@" "${${key}}" text "${text}")
  endforeach()
  set(old_text "")
  if(EXISTS "${SITE}/${file}")
    file(READ "${SITE}/${file}" old_text)
  endif()
  if(NOT old_text STREQUAL text)
    file(WRITE "${SITE}/${file}" "${text}")
  endif()
endforeach()
