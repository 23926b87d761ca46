# The Debian package (cpack -G DEB in a Release build): the program in a
# folder of its own, so that its file keeps the name "Upgrade" (the caption of
# its notices comes from that name); the launcher that the desktop entry
# starts, which gives the update log a folder of its own; the icon; and the
# documentation: the guide, the update's T-SQL as the installer sends it, the
# copyright and the changelog.
set(FONDREST_PACKAGE fondrest-update)
set(FONDREST_PACKAGE_VERSION 1.0.0)
set(FONDREST_PROGRAM_DIR lib/${FONDREST_PACKAGE})
set(FONDREST_DOC_DIR share/doc/${FONDREST_PACKAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(FONDREST_PACKAGE_MAINTAINER "Фондрест update maintainers <fondrest-update@fondrest.example>"
    CACHE STRING "The package's Maintainer field and changelog signature: a name and a mail address")
set(FONDREST_COPYRIGHT_HOLDER "Фондрест developers" CACHE STRING "The holder named in the package's copyright file")

install(TARGETS Upgrade RUNTIME DESTINATION ${FONDREST_PROGRAM_DIR})
set(FONDREST_PROGRAM ${CPACK_PACKAGING_INSTALL_PREFIX}/${FONDREST_PROGRAM_DIR}/Upgrade)
set(FONDREST_LAUNCHER ${CPACK_PACKAGING_INSTALL_PREFIX}/bin/${FONDREST_PACKAGE})
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FONDREST_PACKAGE}.sh.in
               ${PROJECT_BINARY_DIR}/package/${FONDREST_PACKAGE} @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/package/${FONDREST_PACKAGE} DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/qt/resources/icon.png
        DESTINATION share/icons/hicolor/64x64/apps RENAME ${FONDREST_PACKAGE}.png)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FONDREST_PACKAGE}.desktop.in
               ${PROJECT_BINARY_DIR}/package/${FONDREST_PACKAGE}.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/${FONDREST_PACKAGE}.desktop DESTINATION share/applications)

# Documentation. The guide is the README, with the screenshots it shows.
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/package/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FONDREST_PACKAGE}.1 ${PROJECT_BINARY_DIR}/package/${FONDREST_PACKAGE}.1
               COPYONLY)
# The changelog and the manual page go in compressed, without a time stamp.
set(compressed)
foreach(file changelog ${FONDREST_PACKAGE}.1)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/package/${file}.gz
    COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/package/${file}
    DEPENDS ${PROJECT_BINARY_DIR}/package/${file}
    VERBATIM
  )
  list(APPEND compressed ${PROJECT_BINARY_DIR}/package/${file}.gz)
endforeach()
add_custom_target(fondrest_package_files ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/package/${FONDREST_PACKAGE}.1.gz DESTINATION share/man/man1)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REGEX MATCHALL "docs/screenshots/[A-Za-z0-9_-]+\\.png" shown_screenshots "${readme}")
list(REMOVE_DUPLICATES shown_screenshots)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${FONDREST_UPDATE_SQL}
              ${PROJECT_BINARY_DIR}/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${FONDREST_DOC_DIR})
foreach(shot ${shown_screenshots})
  install(FILES ${PROJECT_SOURCE_DIR}/${shot} DESTINATION ${FONDREST_DOC_DIR}/docs/screenshots)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${FONDREST_PACKAGE})
set(CPACK_PACKAGE_VERSION ${FONDREST_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer of the Фондрест database update for version 8.234.400")
# Lines of the long description, each short enough for a package manager's
# window.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Applies the supplementary update to a SQL Server database of the\n"
    "property-accounting complex Фондрест whose version record reads\n"
    "«Версия 8.234.400». Reads its connection settings from /c/zorak/zorak.dll\n"
    "and writes the batches the server refuses to upgrade.log, which the menu\n"
    "entry keeps in ~/fondrest-update. The guide and the update's T-SQL are in\n"
    "/usr/share/doc/fondrest-update.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FONDREST_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The libraries the program links come from dpkg-shlibdeps. Beyond them: the
# SQL Server driver, which tdsodbc registers with unixODBC as "FreeTDS" (the
# name the program asks for), and the fonts of the window: Tahoma from
# fonts-wine, Arial's metrics from fonts-liberation2.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tdsodbc, fonts-wine, fonts-liberation2")
include(CPack)
