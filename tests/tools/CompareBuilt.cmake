# Shared by the reproducibility scripts: compares files written again in a scratch folder with
# the build's copies in the run folder, byte for byte; fails naming every file that differs or
# was not built, else removes the scratch folder and says how many were compared.
#   kes_compare_built(<fresh folder> <run folder> <what, for the message> <relative paths>...)
function(kes_compare_built fresh built what)
  set(differing)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${built}/${file})
      list(APPEND differing "${file} (not built)")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${fresh}/${file} ${built}/${file}
      RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      list(APPEND differing ${file})
    endif()
  endforeach()
  if(differing)
    message(FATAL_ERROR "Not reproduced byte for byte: ${differing}")
  endif()
  list(LENGTH ARGN count)
  message(STATUS "${count} ${what} reproduced byte for byte")
endfunction()
