# Pictures, sounds, music, fonts, shaders and default.pak: appends to VEXMOOR_MEDIA_OUTPUTS.
#
# Pictures are drawn by tools/vexmoor-art from the palette and text maps in art/, music and the
# fallback sound are synthesised by tools/vexmoor-sound, the fonts are copied from Debian font
# packages (scripts/deps installs them) with their licences, the screen shaders are copied from
# shaders/. Every step is byte for byte reproducible; the VexmoorMediaReproducible test checks it.

# Written by vexmoor-art (the same list as `vexmoor-art --list`).
set(VEXMOOR_PICTURES
  data/gfx/bgmountains.png
  data/gfx/midground.png
  data/gfx/cloud.png
  data/gfx/reticule.png
  data/gfx/bigcrate.png
  data/gfx/smallcrate.png
  data/gfx/bullet.png
  data/gfx/muzzleflare/muzzleFlareSheet5.png
  data/gfx/blood/blood_orig.png
  data/gfx/hero/hero.png
  data/gfx/hero/gun.png
  data/gfx/enemies/bogling.png
  data/gfx/enemies/moorwisp.png
  data/gfx/ground/turf256.png
  data/gfx/ground/turf128.png
  data/gfx/ground/turf64.png
  data/gfx/ground/pillar64.png
  data/gfx/ground/ledge96.png
  data/gfx/links/chainlink.png
  data/gfx/links/plank.png
  data/gfx/deco/heather.png
  data/gfx/deco/stone.png
  data/gfx/deco/deadtree.png
  data/gfx/deco/post.png
  default/default.png
  default/default/default.png
)
# Written by vexmoor-sound (the same list as `vexmoor-sound --list`).
set(VEXMOOR_SOUNDS
  data/music/murked.ogg
  default/default.wav
)
set(VEXMOOR_SHADERS
  vexmoor.mat
  filterquad.vert
  noise.frag
  blurh.frag
  blurv.frag
)
# Fonts: run-folder name, then the Debian file it is copied from, then the package's licence.
set(VEXMOOR_FONTS
  "data/fonts/XtreemFat.ttf|/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf|/usr/share/doc/fonts-league-spartan/copyright"
  "data/fonts/Chango-Regular.ttf|/usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf|/usr/share/doc/fonts-cherrybomb/copyright"
  "default/Sans.ttf|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|/usr/share/doc/fonts-dejavu-core/copyright"
)

set(art_dir ${CMAKE_CURRENT_SOURCE_DIR}/art)
set(picture_outputs)
foreach(picture IN LISTS VEXMOOR_PICTURES)
  list(APPEND picture_outputs ${KES_GAME_RUN_DIR}/${picture})
endforeach()
add_custom_command(OUTPUT ${picture_outputs}
  COMMAND $<TARGET_FILE:vexmoor-art> ${art_dir} ${KES_GAME_RUN_DIR}
  DEPENDS vexmoor-art ${art_dir}/palette.txt ${art_dir}/maps.txt
  COMMENT "Drawing the game's pictures"
  VERBATIM)
list(APPEND VEXMOOR_MEDIA_OUTPUTS ${picture_outputs})

set(sound_outputs)
foreach(sound IN LISTS VEXMOOR_SOUNDS)
  list(APPEND sound_outputs ${KES_GAME_RUN_DIR}/${sound})
endforeach()
add_custom_command(OUTPUT ${sound_outputs}
  COMMAND $<TARGET_FILE:vexmoor-sound> ${KES_GAME_RUN_DIR}
  DEPENDS vexmoor-sound
  COMMENT "Synthesising the game's music and sounds"
  VERBATIM)
list(APPEND VEXMOOR_MEDIA_OUTPUTS ${sound_outputs})

foreach(shader IN LISTS VEXMOOR_SHADERS)
  set(out ${KES_GAME_RUN_DIR}/data/shaders/${shader})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/shaders/${shader} ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shaders/${shader}
    COMMENT "Copying shader ${shader}"
    VERBATIM)
  list(APPEND VEXMOOR_MEDIA_OUTPUTS ${out})
endforeach()

set(VEXMOOR_FONT_FILES)
foreach(font IN LISTS VEXMOOR_FONTS)
  string(REPLACE "|" ";" parts "${font}")
  list(GET parts 0 name)
  list(GET parts 1 from)
  list(GET parts 2 licence)
  if(NOT EXISTS ${from} OR NOT EXISTS ${licence})
    message(WARNING "Font ${from} or its licence is missing: run scripts/deps")
  endif()
  get_filename_component(folder ${name} DIRECTORY)
  get_filename_component(stem ${name} NAME_WE)
  set(out ${KES_GAME_RUN_DIR}/${name})
  set(licence_out ${KES_GAME_RUN_DIR}/${folder}/${stem}-LICENSE.txt)
  add_custom_command(OUTPUT ${out} ${licence_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${licence_out}
    DEPENDS ${from} ${licence}
    COMMENT "Copying font ${name}"
    VERBATIM)
  list(APPEND VEXMOOR_MEDIA_OUTPUTS ${out} ${licence_out})
  list(APPEND VEXMOOR_FONT_FILES ${name} ${folder}/${stem}-LICENSE.txt)
endforeach()

set(pak ${KES_GAME_RUN_DIR}/default.pak)
add_custom_command(OUTPUT ${pak}
  COMMAND ${CMAKE_COMMAND} -DOUT=${pak} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/pak -P ${CMAKE_CURRENT_SOURCE_DIR}/Pak.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Pak.cmake
  COMMENT "Writing default.pak"
  VERBATIM)
list(APPEND VEXMOOR_MEDIA_OUTPUTS ${pak})

# For the tests: what the media programs write, and the sources they read.
set(VEXMOOR_MEDIA_GENERATED ${VEXMOOR_PICTURES} ${VEXMOOR_SOUNDS} CACHE INTERNAL "Files written by vexmoor-art and vexmoor-sound")
set(VEXMOOR_ART_DIR ${art_dir} CACHE INTERNAL "Palette and text maps of the game's pictures")
set(VEXMOOR_PAK_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/Pak.cmake CACHE INTERNAL "Script that writes default.pak")
