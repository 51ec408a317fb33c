# The installed tree and the release archive: `cmake --build --preset release
# --target package` writes Tamlo-<version>-Linux.tar.gz, which holds
# Tamlo-<version>-Linux/bin/tamlo and Tamlo-<version>-Linux/share/tamlo/Info.json.
# Releases are these archives, signed for the updater (README, "Releases and updates").
install(TARGETS tamlo RUNTIME DESTINATION bin)
install(FILES ${TAMLO_BUNDLE_DIR}/Info.json DESTINATION share/tamlo)

set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME Tamlo)
set(CPACK_PACKAGE_VENDOR Tamlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tamlo-${PROJECT_VERSION}-Linux)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
