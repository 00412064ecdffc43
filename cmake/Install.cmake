# Install rules: the headers into include/Kestrune, the static libraries, the tools kes-object and
# kes-view, a CMake package (find_package(Kestrune CONFIG) gives Kestrune::Core,
# Kestrune::Physics2D and Kestrune::Host) and a pkg-config file (kestrune.pc).
include(CMakePackageConfigHelpers)

set(KES_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrune)

file(GLOB kes_core_headers ${PROJECT_SOURCE_DIR}/Core/Include/*.h)
file(GLOB kes_physics_headers ${PROJECT_SOURCE_DIR}/Modules/Physics2D/Include/*.h)
file(GLOB kes_host_headers ${PROJECT_SOURCE_DIR}/Template/Host/*.h)
install(FILES ${kes_core_headers} ${kes_physics_headers} ${kes_host_headers}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Kestrune COMPONENT development)

install(TARGETS KestruneCore KestrunePhysics2D KestruneHost EXPORT KestruneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Kestrune)
# The targets keep their own names inside the package, under the Kestrune:: namespace:
# Kestrune::Core, Kestrune::Physics2D, Kestrune::Host.
set_target_properties(KestruneCore PROPERTIES EXPORT_NAME Core)
set_target_properties(KestrunePhysics2D PROPERTIES EXPORT_NAME Physics2D)
set_target_properties(KestruneHost PROPERTIES EXPORT_NAME Host)
install(EXPORT KestruneTargets NAMESPACE Kestrune:: DESTINATION ${KES_CMAKE_PACKAGE_DIR}
  COMPONENT development)

# The library carries DejaVu Sans (the default font); its licence goes with it.
install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME DejaVuSans-LICENSE.txt COMPONENT development)

# The built-in materials' files, to read and to start materials of your own from (the engine
# carries them compiled in; see the README's 3D section).
install(FILES ${KES_BUILTIN_MATERIAL_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrune/materials
  COMPONENT development)

if(KES_BUILD_TOOLS)
  install(TARGETS kes-object kes-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KestruneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KestruneConfig.cmake INSTALL_DESTINATION ${KES_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestruneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KestruneConfig.cmake ${PROJECT_BINARY_DIR}/KestruneConfigVersion.cmake
  DESTINATION ${KES_CMAKE_PACKAGE_DIR} COMPONENT development)

# pkg-config: static libraries, so their dependencies are Requires, not Requires.private.
set(KES_PC_SANITIZE_FLAGS "")
if(KES_SANITIZE)
  set(KES_PC_SANITIZE_FLAGS "-fsanitize=address,undefined,float-cast-overflow")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/kestrune.pc.in ${PROJECT_BINARY_DIR}/kestrune.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kestrune.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
