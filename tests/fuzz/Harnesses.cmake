# The fuzz harnesses, name -> source; corpus/<name>/ holds the corpus of each. Shared by the
# libFuzzer build (tests/fuzz/CMakeLists.txt, clang) and the corpus replay of the test suite
# (tests/CMakeLists.txt, any compiler).
set(KES_FUZZ_HARNESSES
  object-binary ObjectBinaryFuzz.cpp
  object-xml ObjectXMLFuzz.cpp
  mesh MeshFuzz.cpp
  sound-wav SoundWavFuzz.cpp
  sound-ogg SoundOggFuzz.cpp
  image ImageFuzz.cpp
  font FontFuzz.cpp
  materials MaterialsFuzz.cpp
  xml-nesting XMLNestingFuzz.cpp
  scene SceneFuzz.cpp
  skeleton SkeletonFuzz.cpp
  animation AnimationFuzz.cpp
  entity-instance EntityInstanceFuzz.cpp
  sprite-sheet SpriteSheetFuzz.cpp
  config ConfigFuzz.cpp
  archive ArchiveFuzz.cpp
  session-tape SessionTapeFuzz.cpp
)

# What some harnesses need besides the engine: kes_fuzz_harness_extras(<target> <name>).
function(kes_fuzz_harness_extras target name)
  set(fuzz_dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  if(name STREQUAL "materials")
    # Walks the parsed document itself.
    target_link_libraries(${target} PRIVATE PkgConfig::TINYXML)
  elseif(name STREQUAL "xml-nesting")
    # Checks the engine's private XML nesting count against TinyXML.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Core/Source/foundation)
    target_link_libraries(${target} PRIVATE PkgConfig::TINYXML)
  elseif(name STREQUAL "animation")
    # Plays animations on the test core's clock, on a skeleton built with the tests' file helpers.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestCore.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  elseif(name STREQUAL "entity-instance" OR name STREQUAL "sprite-sheet")
    # Built, updated and drawn on the test core's clock through the recording renderer.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestCore.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/RecordingRenderer.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  elseif(name STREQUAL "session-tape")
    # The game's recording reader, with the desktop host it taps.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Template/Game/SessionTape.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Template/Game)
    target_link_libraries(${target} PRIVATE KestruneHost KestrunePhysics2D)
  endif()
  target_include_directories(${target} PRIVATE ${fuzz_dir})
endfunction()
