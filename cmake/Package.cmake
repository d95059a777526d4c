# cpack -G DEB in a build folder: a Debian package of what cmake --install puts in place, its
# library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zorvan developers <zorvan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A 1998 intro with wavetable music on an emulated PC, and its module player")
set(CPACK_PACKAGE_DESCRIPTION "zorvan runs a 1998 DOS intro on an emulated PC with a wavetable sound
card, in a window, a terminal or headless; zorvan-play plays and renders MOD, S3M and XM modules
on the same emulated card.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
