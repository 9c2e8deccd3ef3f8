# Exports every stored screen as the build does: zolty's by screen_export,
# tormex's by cellimage, as .bin and .ans into OUT.
#   cmake -DSCREEN_EXPORT=... -DCELLIMAGE=... -DART=appgen/art -DOUT=dir -P export_screens.cmake
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${SCREEN_EXPORT} ${OUT} 19960401 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "screen_export failed")
endif()
foreach(screen logo options form thanks)
  foreach(format bin ans)
    execute_process(COMMAND ${CELLIMAGE} ${format} ${ART}/${screen}.art ${OUT}/${screen}.${format}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cellimage ${format} ${screen}.art failed")
    endif()
  endforeach()
endforeach()
