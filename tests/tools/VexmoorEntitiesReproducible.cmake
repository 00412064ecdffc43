# Converts every entity source again into WORK with kes-object, copies every sprite sheet, and
# compares each result byte for byte with the file of the run folder. Also checks that every
# sheet and entity source in the source folder is one the build converts.
foreach(var TOOL SOURCE_DIR SOURCES RUN_DIR WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "VexmoorEntitiesReproducible.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" sources "${SOURCES}")

file(GLOB_RECURSE on_disk RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/entities/*.xml ${SOURCE_DIR}/lvls/*.xml
  ${SOURCE_DIR}/waves/*.xml)
set(listed)
foreach(source IN LISTS sources)
  list(APPEND listed ${source}.xml)
endforeach()
list(SORT on_disk)
list(SORT listed)
if(NOT on_disk STREQUAL listed)
  message(FATAL_ERROR "Entity sources on disk:\n  ${on_disk}\nconverted by the build:\n  ${listed}")
endif()

file(REMOVE_RECURSE ${WORK})
set(compared)
foreach(source IN LISTS sources)
  get_filename_component(folder ${source} DIRECTORY)
  file(MAKE_DIRECTORY ${WORK}/data/${folder})
  execute_process(COMMAND ${TOOL} to-binary ${SOURCE_DIR}/${source}.xml ${WORK}/data/${source}.entity2d
    RESULT_VARIABLE converted OUTPUT_QUIET ERROR_QUIET)
  if(NOT converted EQUAL 0)
    message(FATAL_ERROR "kes-object failed on ${source}.xml (${converted})")
  endif()
  list(APPEND compared data/${source}.entity2d)
endforeach()
file(GLOB sheets RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/sheets/*.sprite)
foreach(sheet IN LISTS sheets)
  file(COPY ${SOURCE_DIR}/${sheet} DESTINATION ${WORK}/data/sheets)
  list(APPEND compared data/${sheet})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/CompareBuilt.cmake)
kes_compare_built(${WORK} ${RUN_DIR} "entity files and sprite sheets" ${compared})
file(REMOVE_RECURSE ${WORK})
