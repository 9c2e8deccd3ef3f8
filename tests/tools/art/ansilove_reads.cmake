# An independent viewer reads an exported screen as the PC showed it: its
# SAUCE record says 80 columns, the VGA font in 9-pixel letters and the rows,
# and the picture it draws has exactly those rows.
#   cmake -DANSILOVE=... -DFILE=screen.ans|screen.bin -DPNG=out.png -P ansilove_reads.cmake
execute_process(COMMAND ${ANSILOVE} -s ${FILE} OUTPUT_VARIABLE sauce RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ansilove -s ${FILE} failed:\n${sauce}")
endif()
set(wanted "Id: SAUCE v00" "Flags: 0b00000100" "Tinfos: IBM VGA")
if(FILE MATCHES "\\.ans$")
  list(APPEND wanted "Datatype: 1" "Filetype: 1" "Tinfo1: 80")
  string(REGEX MATCH "Tinfo2: ([0-9]+)" found "${sauce}")
  set(rows ${CMAKE_MATCH_1})
  # -S: the record's letter spacing, 9 pixels a column.
  set(render -S)
  set(width 720)
else()
  list(APPEND wanted "Datatype: 5" "Filetype: 40")
  file(SIZE ${FILE} size)
  math(EXPR rows "(${size} - 129) / 160")
  # The viewer takes a binary file's width from the command line only.
  set(render -c 80)
  set(width 640)
endif()
foreach(line IN LISTS wanted)
  string(FIND "${sauce}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ansilove does not read \"${line}\" in ${FILE}:\n${sauce}")
  endif()
endforeach()
if(NOT rows GREATER 0)
  message(FATAL_ERROR "no rows in ${FILE}:\n${sauce}")
endif()

execute_process(COMMAND ${ANSILOVE} -q ${render} -o ${PNG} ${FILE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ansilove could not draw ${FILE}")
endif()
# The PNG's width and height: big-endian words at bytes 16 and 20.
file(READ ${PNG} header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${header}" 0 8 png_width)
string(SUBSTRING "${header}" 8 8 png_height)
math(EXPR png_width "0x${png_width}")
math(EXPR png_height "0x${png_height}")
math(EXPR height "${rows} * 16")
if(NOT png_width EQUAL width OR NOT png_height EQUAL height)
  message(FATAL_ERROR "${FILE}: ansilove drew ${png_width}x${png_height} pixels, "
                      "the screen is ${width}x${height} (80 columns, ${rows} rows)")
endif()
