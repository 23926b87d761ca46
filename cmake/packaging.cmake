# The Debian package (cpack -G DEB in a Release build): the program in a
# folder of its own, so that its file keeps the name "Upgrade" (the caption of
# its notices comes from that name), its icon and a desktop entry.
set(FONDREST_PACKAGE fondrest-update)
set(FONDREST_PROGRAM_DIR lib/${FONDREST_PACKAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

install(TARGETS Upgrade RUNTIME DESTINATION ${FONDREST_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/qt/resources/icon.png
        DESTINATION share/icons/hicolor/64x64/apps RENAME ${FONDREST_PACKAGE}.png)
set(FONDREST_PROGRAM ${CPACK_PACKAGING_INSTALL_PREFIX}/${FONDREST_PROGRAM_DIR}/Upgrade)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FONDREST_PACKAGE}.desktop.in
               ${PROJECT_BINARY_DIR}/${FONDREST_PACKAGE}.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${FONDREST_PACKAGE}.desktop DESTINATION share/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${FONDREST_PACKAGE})
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Фондрест: installer of the database update for version 8.234.400")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Applies the supplementary update to a SQL Server database of the property-accounting complex Фондрест "
    "whose version record reads «Версия 8.234.400». Reads its connection settings from /c/zorak/zorak.dll "
    "and writes the batches the server refuses to upgrade.log in the current directory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Фондрест developers <root@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
# The libraries the program links come from dpkg-shlibdeps. Beyond them: the
# SQL Server driver, which tdsodbc registers with unixODBC as "FreeTDS" (the
# name the program asks for), and the fonts of the window: Tahoma from
# fonts-wine, Arial's metrics from fonts-liberation2.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tdsodbc, fonts-wine, fonts-liberation2")
include(CPack)
