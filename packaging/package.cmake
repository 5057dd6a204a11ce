# The Debian package, made by `cpack -G DEB` in a build folder (./scripts/package does it all).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelbo)
set(CPACK_PACKAGE_VENDOR "The Pelbo developers")
set(CPACK_PACKAGE_CONTACT "The Pelbo developers <pelbo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shorten files in place, keeping a backup of each")
# Lines of at most 80 characters, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pelbo is a small desktop program that shortens files. In its window you\n"
    "pick a folder, select files, and choose to skip a number of bytes at the\n"
    "front of each file, to crop what remains to a length, or both.\n"
    "Each file is first kept beside itself as NAME.bak, and every file rewritten\n"
    "is noted in pelbo.log in its folder. Settings are kept in ~/.config/pelbo.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program needs, and their versions, are read from the program itself; the
# face its window shows comes from a font package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
# Debian's layout: the program stripped, the manual page compressed, the licence and the
# changelog in the package's documentation folder.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
set(CPACK_PELBO_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(CPACK_PELBO_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PELBO_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
set(CPACK_PELBO_STRIP ${CMAKE_STRIP})
set(CPACK_PELBO_MODULE ${PELBO_MODULE_FOLDER}/window.so)
include(CPack)
