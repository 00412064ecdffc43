# The game's entity files and sprite sheets, and the author tools kes-view and vexmoor-check.
# Included from tests/CMakeLists.txt.

# Fixtures for vexmoor-check: a small data tree in which each file has its own fault, converted
# with the real kes-object into <build>/tests/data/game/check.
set(VEXMOOR_CHECK_FIXTURES
  lvls/screen0 lvls/screen2 lvls/screen4 lvls/screen5 lvls/screen6 lvls/screen7 lvls/screen8
  lvls/screen9 lvls/screen10 waves/flyright entities/Hero entities/bullet entities/blob)
set(check_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/data/game/check)
set(check_fixture_files)
foreach(fixture IN LISTS VEXMOOR_CHECK_FIXTURES)
  get_filename_component(folder ${fixture} DIRECTORY)
  set(in ${CMAKE_CURRENT_SOURCE_DIR}/data/game/check/data/${fixture}.xml)
  set(out ${check_fixture_dir}/data/${fixture}.entity2d)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${check_fixture_dir}/data/${folder}
    COMMAND $<TARGET_FILE:kes-object> to-binary ${in} ${out}
    DEPENDS kes-object ${in}
    VERBATIM)
  list(APPEND check_fixture_files ${out})
endforeach()
add_custom_command(OUTPUT ${check_fixture_dir}/data/sheets/hero.sprite ${check_fixture_dir}/data/gfx/sheet.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/data/game/check/data/sheets/hero.sprite
          ${check_fixture_dir}/data/sheets/hero.sprite
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/data/entities/sheet.png
          ${check_fixture_dir}/data/gfx/sheet.png
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/game/check/data/sheets/hero.sprite
          ${CMAKE_CURRENT_SOURCE_DIR}/data/entities/sheet.png
  VERBATIM)
list(APPEND check_fixture_files ${check_fixture_dir}/data/sheets/hero.sprite ${check_fixture_dir}/data/gfx/sheet.png)
add_custom_target(VexmoorCheckFixtures DEPENDS ${check_fixture_files})

add_executable(VexmoorDataToolsTests tools/VexmoorDataToolsTest.cpp)
target_link_libraries(VexmoorDataToolsTests PRIVATE KestruneCore GTest::gtest GTest::gtest_main)
target_compile_definitions(VexmoorDataToolsTests PRIVATE
  KES_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  KES_GAME_RUN_DIR="${KES_GAME_RUN_DIR}"
  KES_CHECK_FIXTURE_DIR="${check_fixture_dir}"
  VEXMOOR_CHECK_TOOL="$<TARGET_FILE:vexmoor-check>"
  KES_VIEW_TOOL="$<TARGET_FILE:kes-view>")
add_dependencies(VexmoorDataToolsTests vexmoor_data vexmoor-check kes-view VexmoorCheckFixtures)
gtest_discover_tests(VexmoorDataToolsTests TEST_PREFIX "VexmoorData." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# A second conversion of every entity file and sprite sheet into a scratch folder must give the
# same bytes as the run folder.
string(REPLACE ";" "|" entity_sources "${VEXMOOR_ENTITY_SOURCE_LIST}")
add_test(NAME VexmoorEntitiesReproducible
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kes-object> -DSOURCE_DIR=${VEXMOOR_ENTITY_SOURCE_DIR}
          -DSOURCES=${entity_sources} -DRUN_DIR=${KES_GAME_RUN_DIR}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/vexmoor-entities-again
          -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/VexmoorEntitiesReproducible.cmake)
set_tests_properties(VexmoorEntitiesReproducible PROPERTIES TIMEOUT 120)
