# The engine library's boundary: its public headers name no private backend types (OpenAL's
# device structs, SDL, libpng, Vorbis), so a user's program compiles against any version of
# those libraries, and the library itself calls nothing of SDL (the platform core is the host's).
# Fonts and archive files hand out FreeType's and PhysicsFS's own public handles.
# Arguments: -DINCLUDE_DIR=<Core/Include> -DCORE_LIB=<libKestruneCore.a>

file(GLOB headers "${INCLUDE_DIR}/*.h")
set(forbidden "ALCdevice|ALCcontext|ALuint|ALenum|ALint|SDL_|png_struct|png_info|OggVorbis|vorbis_")
foreach(header ${headers})
  file(STRINGS "${header}" lines REGEX "${forbidden}|#include <(AL|SDL|png|vorbis)")
  if(lines)
    message(FATAL_ERROR "${header} names a backend type:\n${lines}")
  endif()
endforeach()

execute_process(COMMAND nm -u "${CORE_LIB}" OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${CORE_LIB}")
endif()
string(REGEX MATCHALL "[ \t]SDL_[A-Za-z0-9_]+" sdl_calls "${undefined}")
if(sdl_calls)
  list(REMOVE_DUPLICATES sdl_calls)
  message(FATAL_ERROR "the engine library calls SDL:${sdl_calls}")
endif()
