# tramelot_fuzz_target(): the one way to add a libFuzzer target; included by the top-level
# CMakeLists.txt before any subsystem, so that any folder may call it. Documented in
# host/fuzz/CMakeLists.txt. With TRAMELOT_FUZZ off it does nothing.

option(TRAMELOT_FUZZ "Build the libFuzzer targets (clang, with ASan and UBSan)" OFF)

if(TRAMELOT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRAMELOT_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Everything is instrumented for coverage and sanitizers, so the fuzzer sees into the
  # libraries it calls; only the fuzz targets themselves link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  set(TRAMELOT_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
  file(WRITE ${TRAMELOT_FUZZ_LIST} "")
endif()

function(tramelot_fuzz_target name)
  if(NOT TRAMELOT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FUZZ "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT FUZZ_SOURCES OR NOT FUZZ_CORPUS)
    message(FATAL_ERROR "tramelot_fuzz_target(${name}): SOURCES and CORPUS are required")
  endif()
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  get_filename_component(corpus ${FUZZ_CORPUS} ABSOLUTE)
  set(dict "-")
  if(FUZZ_DICT)
    get_filename_component(dict ${FUZZ_DICT} ABSOLUTE)
  endif()
  # scripts/fuzz.sh runs every target listed here (<build>/fuzz/<name>) with its seed corpus and
  # dictionary.
  file(APPEND ${TRAMELOT_FUZZ_LIST} "${name}\t${corpus}\t${dict}\n")
endfunction()
