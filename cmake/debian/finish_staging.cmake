# Run by CPack on the staged files before it builds the package: every man
# page compressed as Debian keeps them, and every program stripped that an
# install rule left with its symbols. A program that ends with a SAUCE
# record is never touched: it was stripped before it was tagged.

file(GLOB_RECURSE man_pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*")
foreach(page IN LISTS man_pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(SIZE "${path}" size)
  if(size LESS 4)
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(tagged FALSE)
  if(size GREATER 128)
    math(EXPR record_at "${size} - 128")
    file(READ "${path}" record_id OFFSET ${record_at} LIMIT 5)
    if(record_id STREQUAL "SAUCE")
      set(tagged TRUE)
    endif()
  endif()
  if(NOT tagged)
    execute_process(COMMAND "${CPACK_RELEASE_STRIP}" --strip-unneeded --remove-section=.comment
                            --remove-section=.note "${path}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
