# Regenerates the game's pictures, sounds and default.pak into WORK with the same programs the
# build runs, then compares every file byte for byte with the run folder. Also checks that the
# programs write exactly the files the build lists (GENERATED, "|"-separated, plus default.pak).
foreach(var ART_TOOL SOUND_TOOL ART_DIR PAK_SCRIPT RUN_DIR WORK GENERATED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "VexmoorMediaReproducible.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" expected "${GENERATED}")
list(APPEND expected default.pak)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out)
execute_process(COMMAND ${ART_TOOL} ${ART_DIR} ${WORK}/out RESULT_VARIABLE art)
execute_process(COMMAND ${SOUND_TOOL} ${WORK}/out RESULT_VARIABLE sound)
execute_process(COMMAND ${CMAKE_COMMAND} -DOUT=${WORK}/out/default.pak -DWORK=${WORK}/pak -P ${PAK_SCRIPT}
  RESULT_VARIABLE pak)
if(NOT art EQUAL 0 OR NOT sound EQUAL 0 OR NOT pak EQUAL 0)
  message(FATAL_ERROR "A media program failed: vexmoor-art ${art}, vexmoor-sound ${sound}, default.pak ${pak}")
endif()

file(GLOB_RECURSE written RELATIVE ${WORK}/out ${WORK}/out/*)
list(SORT written)
list(SORT expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "The programs write:\n  ${written}\nthe build lists:\n  ${expected}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/CompareBuilt.cmake)
kes_compare_built(${WORK}/out ${RUN_DIR} "media files" ${written})
file(REMOVE_RECURSE ${WORK})
