# add_fuzzer(NAME name SOURCES ... LIBRARIES ... [CORPUS dir] [SECONDS n])
# Builds a libFuzzer target (clang only, BUILD_FUZZERS on), registers a
# short run over its corpus as a test of the fuzz build, and lists it in
# fuzzers.txt of the build directory for tests/fuzz_all.sh.
if(BUILD_FUZZERS)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()

function(add_fuzzer)
  cmake_parse_arguments(FUZZ "" "NAME;CORPUS;SECONDS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT BUILD_FUZZERS)
    return()
  endif()
  if(NOT FUZZ_SECONDS)
    set(FUZZ_SECONDS 5)
  endif()
  add_executable(${FUZZ_NAME} ${FUZZ_SOURCES})
  target_link_libraries(${FUZZ_NAME} PRIVATE ${FUZZ_LIBRARIES})
  target_compile_options(${FUZZ_NAME} PRIVATE -fsanitize=fuzzer,address,undefined
                         -fno-sanitize-coverage=trace-cmp -fno-sanitize-recover=all)
  target_link_options(${FUZZ_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${FUZZ_NAME}_corpus)
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt
       "${FUZZ_NAME} ${CMAKE_CURRENT_BINARY_DIR}/${FUZZ_NAME} ${FUZZ_CORPUS}\n")
  if(FUZZ_CORPUS)
    add_test(NAME ${FUZZ_NAME}
             COMMAND sh -c "mkdir -p '${work}' && cp -r '${FUZZ_CORPUS}'/. '${work}'/ 2>/dev/null; exec '$<TARGET_FILE:${FUZZ_NAME}>' -max_total_time=${FUZZ_SECONDS} -timeout=10 '${work}'")
  else()
    add_test(NAME ${FUZZ_NAME}
             COMMAND sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${FUZZ_NAME}>' -max_total_time=${FUZZ_SECONDS} -timeout=10 '${work}'")
  endif()
endfunction()
