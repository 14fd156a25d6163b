# The Debian package, built by scripts/package.sh with `cpack -G DEB`: every install rule of the project
# goes in, under /usr, with the binaries stripped and the library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folioquell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Marlquent)
set(CPACK_PACKAGE_CONTACT "${FOLIOQUELL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop document database")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FOLIOQUELL_HOMEPAGE}")
# CPack puts the summary above this as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Folioquell keeps a person's documents (office documents, images, PDFs) inside
one database and shows them in a tree of folders, like a file manager; one
document can sit in several folders. It previews, prints, exports and edits
documents in their own applications.
.
The database is a local SQLite file by default and can be a PostgreSQL,
MariaDB/MySQL or ODBC data source. The package holds the desktop program
folioquell and the command line folioquell-cli.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQL drivers are plugins, not linked, so dpkg-shlibdeps cannot see them: the SQLite driver holds the
# default database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# Office previews and printing run LibreOffice; scanning goes through SANE and its scanner drivers; server data
# sources use Qt's other SQL drivers; Edit opens documents through xdg-open; qt6-wayland gives native
# Wayland windows.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-writer, libreoffice-calc, libreoffice-impress, libsane1, libqt6sql6-psql, libqt6sql6-mysql, libqt6sql6-odbc, qt6-image-formats-plugins, libqt6svg6, qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tesseract-ocr")

include(CPack)
