# Drives the built kes-object tool: XML -> binary -> XML -> binary must be stable, and a file
# the tool cannot read must give exit status 1 (not a crash, not success).
# Arguments: -DTOOL=<kes-object> -DINPUT=<xml document> -DWORK=<scratch folder>

# A folder of this run's own, so runs side by side never share one; removed when all passed.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}-${run}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_tool expected_status)
  execute_process(COMMAND "${TOOL}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${status}" STREQUAL "${expected_status}")
    message(FATAL_ERROR "kes-object ${ARGN}: exit status '${status}', expected ${expected_status}\n${out}\n${err}")
  endif()
  set(tool_output "${out}" PARENT_SCOPE)
  set(tool_errors "${err}" PARENT_SCOPE)
endfunction()

# Round trip. The first pass may reorder the hand-written document (leaf values become
# attributes, which come first); from then on both forms must be stable.
run_tool(0 to-binary "${INPUT}" "${WORK}/first.entity")
run_tool(0 to-xml "${WORK}/first.entity" "${WORK}/first.xml")
run_tool(0 to-binary "${WORK}/first.xml" "${WORK}/second.entity")
run_tool(0 to-xml "${WORK}/second.entity" "${WORK}/second.xml")
run_tool(0 to-binary "${WORK}/second.xml" "${WORK}/third.entity")
file(READ "${WORK}/first.entity" first_binary HEX)
file(READ "${WORK}/second.entity" second_binary HEX)
file(READ "${WORK}/third.entity" third_binary HEX)
if(NOT second_binary STREQUAL third_binary)
  message(FATAL_ERROR "binary forms differ after an XML round trip:\n${second_binary}\n${third_binary}")
endif()
file(READ "${WORK}/first.xml" first_xml)
file(READ "${WORK}/second.xml" second_xml)
if(NOT first_xml STREQUAL second_xml)
  message(FATAL_ERROR "XML forms differ after a binary round trip:\n${first_xml}\n${second_xml}")
endif()
string(SUBSTRING "${first_binary}" 0 8 magic)
if(NOT magic STREQUAL "4b424f46")
  message(FATAL_ERROR "binary form does not start with KBOF: ${magic}")
endif()

# print shows the same document as to-xml, with the values and typed names intact.
run_tool(0 print "${WORK}/first.entity")
if(NOT tool_output STREQUAL first_xml)
  message(FATAL_ERROR "print differs from to-xml:\n${tool_output}\n---\n${first_xml}")
endif()
foreach(expected "<entity version=\"2\" name=\"crate\" solid=\"true\" mass=\"1.5\" kesstring:note=\"\">"
                 "<kesarray:tags>" "<tag>breakable</tag>" "y=\"-40.25\""
                 "<entity name=\"lid\" mass=\"0.1\" />")
  string(FIND "${tool_output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "print output lacks '${expected}':\n${tool_output}")
  endif()
endforeach()

# Bad input: each one fails with status 1 and a message naming the file.
file(WRITE "${WORK}/garbage.entity" "this is not a binary data object")
# A copy cut short in the middle of its records.
file(SIZE "${WORK}/first.entity" full_size)
math(EXPR cut_size "${full_size} - 7")
execute_process(COMMAND head -c ${cut_size} "${WORK}/first.entity"
  OUTPUT_FILE "${WORK}/truncated.entity" RESULT_VARIABLE head_status)
if(NOT head_status EQUAL 0)
  message(FATAL_ERROR "could not make the truncated copy")
endif()
file(WRITE "${WORK}/broken.xml" "<entity><unclosed></entity>")

run_tool(1 print "${WORK}/garbage.entity")
string(FIND "${tool_errors}" "garbage.entity" named)
if(named EQUAL -1)
  message(FATAL_ERROR "no message naming the bad file: ${tool_errors}")
endif()
run_tool(1 print "${WORK}/missing.entity")
run_tool(1 to-xml "${WORK}/garbage.entity" "${WORK}/never.xml")
if(EXISTS "${WORK}/never.xml")
  message(FATAL_ERROR "to-xml wrote an output for a bad input")
endif()
run_tool(1 to-binary "${WORK}/broken.xml" "${WORK}/never.entity")
run_tool(1 to-binary "${WORK}/missing.xml" "${WORK}/never.entity")
if(EXISTS "${WORK}/never.entity")
  message(FATAL_ERROR "to-binary wrote an output for a bad input")
endif()
run_tool(1 print "${WORK}/truncated.entity")
run_tool(1 to-xml "${WORK}/truncated.entity" "${WORK}/never.xml")
# A folder is not a document: a clear message, no crash.
file(MAKE_DIRECTORY "${WORK}/folder.xml")
run_tool(1 to-binary "${WORK}/folder.xml" "${WORK}/never.entity")
string(FIND "${tool_errors}" "folder.xml is a folder" named)
if(named EQUAL -1)
  message(FATAL_ERROR "no message saying the input is a folder: ${tool_errors}")
endif()
run_tool(1 print "${WORK}/folder.xml")
run_tool(2 frobnicate)
run_tool(0 --help)
# The version the build was made with (-DVERSION, from the engine's version header).
run_tool(0 --version)
if(NOT tool_output STREQUAL "kes-object (Kestrune) ${VERSION}\n")
  message(FATAL_ERROR "kes-object --version printed '${tool_output}', expected version ${VERSION}")
endif()

file(REMOVE_RECURSE "${WORK}")
