# The game's media (tools/vexmoor-art, tools/vexmoor-sound, fonts, screen shaders, default.pak),
# checked in the run folder the build writes. Included from tests/CMakeLists.txt.

add_executable(VexmoorMediaTests
  tools/VexmoorMediaTest.cpp
  support/GLTestContext.cpp
)
target_include_directories(VexmoorMediaTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(VexmoorMediaTests PRIVATE KestruneCore GTest::gtest GTest::gtest_main
  PkgConfig::PHYSFS PkgConfig::VORBIS PkgConfig::FREETYPE PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::GLU)
target_compile_definitions(VexmoorMediaTests PRIVATE
  KES_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  KES_GAME_RUN_DIR="${KES_GAME_RUN_DIR}"
  VEXMOOR_ART_DIR="${VEXMOOR_ART_DIR}")
add_dependencies(VexmoorMediaTests vexmoor_data)
gtest_discover_tests(VexmoorMediaTests TEST_PREFIX "VexmoorMedia." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# A second build of every media file into a scratch folder, by the same programs, must give
# the same bytes as the run folder.
string(REPLACE ";" "|" media_generated "${VEXMOOR_MEDIA_GENERATED}")
add_test(NAME VexmoorMediaReproducible
  COMMAND ${CMAKE_COMMAND}
          -DART_TOOL=$<TARGET_FILE:vexmoor-art> -DSOUND_TOOL=$<TARGET_FILE:vexmoor-sound>
          -DART_DIR=${VEXMOOR_ART_DIR} -DPAK_SCRIPT=${VEXMOOR_PAK_SCRIPT}
          -DRUN_DIR=${KES_GAME_RUN_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/vexmoor-media-again
          -DGENERATED=${media_generated}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/VexmoorMediaReproducible.cmake)
set_tests_properties(VexmoorMediaReproducible PROPERTIES TIMEOUT 300)
