# Writes default.pak, the archive the game mounts first: it holds only pakinfo.txt, so it never
# shadows a file of the folders beside it. Fixed content, date and order: the same bytes on
# every build. Run as a script:
#   cmake -DOUT=<run folder>/default.pak -DWORK=<scratch folder> -P Pak.cmake
if(NOT OUT OR NOT WORK)
  message(FATAL_ERROR "Pak.cmake needs -DOUT=... and -DWORK=...")
endif()
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/pakinfo.txt
  "vexmoor default archive. The game's pictures, sounds, fonts, shaders and entity files live\n"
  "in the folders default/ and data/ beside this archive.\n")
# zip -X stores no extra fields (no access or change times, no owner); the file's date is set
# to a fixed one and read in UTC, so the archive depends on nothing but its content.
find_program(ZIP zip REQUIRED)
find_program(TOUCH touch REQUIRED)
file(REMOVE ${OUT})
execute_process(COMMAND ${TOUCH} -d "2000-01-01 00:00:00 UTC" pakinfo.txt WORKING_DIRECTORY ${WORK})
set(ENV{TZ} UTC)
execute_process(
  COMMAND ${ZIP} -X -D -q -9 ${OUT} pakinfo.txt
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not write ${OUT}")
endif()
