# The engine's layering: every source folder under Core/Source is a layer of Layers.cmake, and
# a file of one layer includes only headers of its own or a lower layer. A public header
# Kes<Class>.h belongs to the layer of <Class>.cpp, a private header to its own folder; the
# public headers are checked too, since a source gets what its headers include.
# Arguments: -DSOURCE_DIR=<Core/Source> -DINCLUDE_DIR=<Core/Include> -DTEST_DIR=<tests/Core>

cmake_minimum_required(VERSION 3.18)

include("${SOURCE_DIR}/Layers.cmake")
set(rank 0)
foreach(layer IN LISTS KES_CORE_LAYERS)
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

set(errors "")

# Public headers without a source of their own.
set(headers_without_source
  KesAssert.h=foundation KesBase.h=foundation KesRectangle.h=foundation KesRotation.h=foundation
  KesVector2.h=foundation KesVector3.h=foundation KesVersion.h=foundation KesInputKeys.h=runtime
  Kestrune.h=services)
# Headers declared below the layer of their source: the services accessor only forward-declares
# the managers, so the runtime may call it; its source, which wires every manager, is the top.
set(headers_declared_lower KesCoreServices.h=runtime)

# Every folder is a layer; no source lies outside a layer folder.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    if(NOT DEFINED rank_${entry})
      string(APPEND errors "Core/Source/${entry}/ is not a layer of Layers.cmake\n")
    endif()
  elseif(entry MATCHES "\\.(cpp|h)$")
    string(APPEND errors "Core/Source/${entry} is not in a layer folder\n")
  endif()
endforeach()
if(TEST_DIR)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${TEST_DIR}" "${TEST_DIR}/*")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${TEST_DIR}/${entry}" AND NOT DEFINED rank_${entry})
      string(APPEND errors "tests/Core/${entry}/ mirrors no layer of Layers.cmake\n")
    elseif(entry MATCHES "\\.cpp$")
      string(APPEND errors "tests/Core/${entry} is not in a layer folder\n")
    endif()
  endforeach()
endif()

# Layer of each header: public headers by their source, private headers by their folder.
set(files_to_check "")
foreach(layer IN LISTS KES_CORE_LAYERS)
  file(GLOB files "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.h")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    get_filename_component(stem "${file}" NAME_WE)
    if(name MATCHES "\\.cpp$")
      set(layer_of_Kes${stem}.h ${layer})
    else()
      set(layer_of_${name} ${layer})
    endif()
    set(owner_of_${file} ${layer})
    list(APPEND files_to_check "${file}")
  endforeach()
endforeach()
foreach(entry IN LISTS headers_without_source headers_declared_lower)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 header)
  list(GET pair 1 layer)
  if(NOT DEFINED rank_${layer})
    string(APPEND errors "the table assigns ${header} to ${layer}, which is not a layer\n")
  elseif(entry IN_LIST headers_declared_lower OR NOT DEFINED layer_of_${header})
    set(layer_of_${header} ${layer})
  endif()
endforeach()

file(GLOB public_headers "${INCLUDE_DIR}/*.h")
foreach(file IN LISTS public_headers)
  get_filename_component(name "${file}" NAME)
  if(DEFINED layer_of_${name})
    set(owner_of_${file} ${layer_of_${name}})
    list(APPEND files_to_check "${file}")
  else()
    string(APPEND errors "Core/Include/${name} has no layer: give it a source in a layer folder "
                         "or an entry in the table of EngineLayersTest.cmake\n")
  endif()
endforeach()

# No file includes a header of a higher layer.
foreach(file IN LISTS files_to_check)
  set(own ${owner_of_${file}})
  file(RELATIVE_PATH shown "${SOURCE_DIR}/../.." "${file}")
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    get_filename_component(included_name "${included}" NAME)
    if(DEFINED layer_of_${included_name})
      set(theirs ${layer_of_${included_name}})
      if(rank_${theirs} GREATER rank_${own})
        string(APPEND errors
          "${shown} (${own}) includes ${included} of the higher layer ${theirs}\n")
      endif()
    endif()
  endforeach()
endforeach()

if(errors)
  string(REPLACE ";" " " order "${KES_CORE_LAYERS}")
  message(FATAL_ERROR "Layer order, lowest first: ${order}\n${errors}")
endif()
