# The engine used as a library, three ways, each building and running the first program
# (examples/minimal) for a few frames on the current display (and, installed, a program that
# relies on the default font and fallbacks, tests/consumer/defaults, the gameplay checks of
# tests/consumer/gameplay and the effects program tests/consumer/effects):
#   1. installed with `cmake --install` into a scratch prefix, found with find_package(Kestrune);
#   2. the same prefix through pkg-config (kestrune.pc);
#   3. built from source inside another project with add_subdirectory (no GoogleTest allowed).
# Arguments: -DENGINE_BUILD=<this build> -DSOURCE=<engine source> -DWORK=<scratch folder>
#   -DVERSION=<engine version> -DGENERATOR=<CMake generator> -DCXX=<C++ compiler> -DCC=<C compiler>
#   [-DLAUNCHER=<compiler launcher, e.g. ccache>]

# A sanitized engine makes sanitized programs. At their exit SDL unloads Mesa's software driver,
# whose leftover allocations LeakSanitizer can then no longer name (the engine's own suites keep
# the driver loaded and check leaks); here the programs only have to build and run.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")

string(RANDOM LENGTH 12 run)
set(WORK "${WORK}-${run}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(compilers -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
if(LAUNCHER)
  list(APPEND compilers -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER})
endif()

# 1. Installed package.
set(prefix "${WORK}/prefix")
run("install" ${CMAKE_COMMAND} --install "${ENGINE_BUILD}" --prefix "${prefix}")
foreach(installed include/Kestrune/Kestrune.h include/Kestrune/KesVersion.h include/Kestrune/KesSDLCore.h
    include/Kestrune/KestrunePhysics2D.h lib/libKestruneCore.a lib/libKestrunePhysics2D.a lib/libKestruneHost.a
    bin/kes-object bin/kes-view lib/cmake/Kestrune/KestruneConfig.cmake lib/cmake/Kestrune/KestruneConfigVersion.cmake
    lib/pkgconfig/kestrune.pc share/kestrune/materials/basicLit.mat share/kestrune/materials/basicLit.vert
    share/kestrune/materials/basicLit.frag)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "the install has no ${installed}")
  endif()
endforeach()
run("kes-object --version" "${prefix}/bin/kes-object" --version)
if(NOT run_output STREQUAL "kes-object (Kestrune) ${VERSION}\n")
  message(FATAL_ERROR "installed kes-object says '${run_output}'")
endif()
run("configure against the installed package" ${CMAKE_COMMAND} -S "${SOURCE}/examples/minimal"
  -B "${WORK}/installed" -G "${GENERATOR}" ${compilers} -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_FIND_PACKAGE_NO_SYSTEM_PACKAGE_REGISTRY=ON")
run("build against the installed package" ${CMAKE_COMMAND} --build "${WORK}/installed")
run("run the program built against the installed package" "${WORK}/installed/minimal" 20)

# What the engine carries travels with the install: a program with no data of its own draws a
# label in the default font, the fallback picture and plays the fallback sound.
run("configure the defaults program" ${CMAKE_COMMAND} -S "${SOURCE}/tests/consumer/defaults"
  -B "${WORK}/defaults" -G "${GENERATOR}" ${compilers} -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_FIND_PACKAGE_NO_SYSTEM_PACKAGE_REGISTRY=ON")
run("build the defaults program" ${CMAKE_COMMAND} --build "${WORK}/defaults")
run("run the defaults program" "${WORK}/defaults/defaults")
if(NOT EXISTS "${prefix}/share/doc/Kestrune/DejaVuSans-LICENSE.txt")
  message(FATAL_ERROR "the install has no licence for the default font")
endif()

# A game programmer's checks against the installed package (tests/consumer/gameplay): contact
# events, a kinematic body, motion in screen units, and a screen that owns its entities,
# checked for leaks by the program itself while the GL driver is still loaded.
run("configure the gameplay checks" ${CMAKE_COMMAND} -S "${SOURCE}/tests/consumer/gameplay"
  -B "${WORK}/gameplay" -G "${GENERATOR}" ${compilers} -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_FIND_PACKAGE_NO_SYSTEM_PACKAGE_REGISTRY=ON")
run("build the gameplay checks" ${CMAKE_COMMAND} --build "${WORK}/gameplay")
run("run the gameplay checks" ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=1:leak_check_at_exit=0"
  "${WORK}/gameplay/gameplay")
message(STATUS "${run_output}")

# The effects program (tests/consumer/effects): the built-in lit material, particle bursts and
# tweens by named options, checked in the frames it draws.
run("configure the effects program against the installed package" ${CMAKE_COMMAND}
  -S "${SOURCE}/tests/consumer/effects" -B "${WORK}/effects" -G "${GENERATOR}" ${compilers}
  -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_FIND_PACKAGE_NO_SYSTEM_PACKAGE_REGISTRY=ON")
run("build the effects program against the installed package" ${CMAKE_COMMAND} --build "${WORK}/effects")
run("run the effects program built against the installed package" "${WORK}/effects/effects")

# Without a display the program says so and fails instead of running invisibly.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "${WORK}/installed/minimal" 20
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(status EQUAL 0 OR NOT err MATCHES "No display")
  message(FATAL_ERROR "without a display: exit status ${status}, standard error:\n${err}")
endif()

# 2. pkg-config.
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run("pkg-config" pkg-config --modversion kestrune)
if(NOT run_output STREQUAL "${VERSION}\n")
  message(FATAL_ERROR "pkg-config says version '${run_output}', expected ${VERSION}")
endif()
run("pkg-config flags" pkg-config --cflags --libs kestrune)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("build with pkg-config" ${CXX} "${SOURCE}/examples/minimal/main.cpp" -o "${WORK}/minimal-pkg-config" ${flags})
run("run the program built with pkg-config" "${WORK}/minimal-pkg-config" 20)

# 3. add_subdirectory, with GoogleTest out of reach: the engine must not look for it.
run("configure with add_subdirectory" ${CMAKE_COMMAND} -S "${SOURCE}/tests/consumer/subdirectory"
  -B "${WORK}/subdirectory" -G "${GENERATOR}" ${compilers} -DKESTRUNE_SOURCE=${SOURCE}
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
file(STRINGS "${WORK}/subdirectory/CMakeCache.txt" tests_option REGEX "^KES_BUILD_TESTS:")
if(NOT tests_option STREQUAL "KES_BUILD_TESTS:BOOL=OFF")
  message(FATAL_ERROR "inside another project the engine's tests are on: ${tests_option}")
endif()
run("build with add_subdirectory" ${CMAKE_COMMAND} --build "${WORK}/subdirectory" -j 2)
foreach(unwanted vexmoor/vexmoor kestrune/tools/kes-object kestrune/examples/showcase/showcase)
  if(EXISTS "${WORK}/subdirectory/${unwanted}")
    message(FATAL_ERROR "building the consumer also built ${unwanted}")
  endif()
endforeach()
run("run the program built with add_subdirectory" "${WORK}/subdirectory/minimal" 20)

file(REMOVE_RECURSE "${WORK}")
