# Entity files, sprite sheets, level blocks and waves: appends to VEXMOOR_ENTITY_OUTPUTS.
#
# Entity files are written by hand as XML documents and converted by kes-object into the binary
# "KBOF" form the engine loads (data/<folder>/<name>.entity2d). Sprite sheets are read by the
# engine in their XML form, so they are copied as they are (data/sheets/<name>.sprite).
# Both steps are byte for byte reproducible; the VexmoorEntitiesReproducible test checks it.

set(VEXMOOR_ENTITY_SOURCES
  entities/Hero
  entities/gun
  entities/bullet
  entities/bogling
  entities/moorwisp
  lvls/screen0
  lvls/screen2
  lvls/screen4
  lvls/screen5
  lvls/screen6
  lvls/screen7
  lvls/screen8
  lvls/screen9
  lvls/screen10
  lvls/ridge
  waves/flyright
  waves/wisp
)
set(VEXMOOR_SPRITE_SHEETS
  sheets/hero.sprite
  sheets/bogling.sprite
  sheets/moorwisp.sprite
)

foreach(source IN LISTS VEXMOOR_ENTITY_SOURCES)
  get_filename_component(folder ${source} DIRECTORY)
  set(in ${CMAKE_CURRENT_SOURCE_DIR}/${source}.xml)
  set(out ${KES_GAME_RUN_DIR}/data/${source}.entity2d)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KES_GAME_RUN_DIR}/data/${folder}
    COMMAND $<TARGET_FILE:kes-object> to-binary ${in} ${out}
    DEPENDS kes-object ${in}
    COMMENT "Converting ${source}.xml"
    VERBATIM)
  list(APPEND VEXMOOR_ENTITY_OUTPUTS ${out})
endforeach()

foreach(sheet IN LISTS VEXMOOR_SPRITE_SHEETS)
  set(out ${KES_GAME_RUN_DIR}/data/${sheet})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${sheet} ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sheet}
    COMMENT "Copying ${sheet}"
    VERBATIM)
  list(APPEND VEXMOOR_ENTITY_OUTPUTS ${out})
endforeach()

# For the tests: the sources and where they are built.
set(VEXMOOR_ENTITY_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR} CACHE INTERNAL "Readable sources of the entity files")
set(VEXMOOR_ENTITY_SOURCE_LIST ${VEXMOOR_ENTITY_SOURCES} CACHE INTERNAL "Entity files built by kes-object")
