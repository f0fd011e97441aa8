# `make deb`: a Debian package of everything `make install` puts in place,
# below /usr, made by CPack: binaries stripped, dependencies from
# dpkg-shlibdeps, the licence as Debian's copyright file.
set(CPACK_PACKAGE_NAME quillora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillora developers")
set(CPACK_PACKAGE_CONTACT "The Quillora developers <quillora@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of Japanese horse-racing odds files")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillora shows the odds of Japanese horse races from odds data files\n"
    "dropped on its window: the races they hold, a summary of the chosen race\n"
    "and its win, bracket-quinella and quinella odds as coloured tables.\n"
    "quillora-odds reads the same files with the same rules on the command\n"
    "line and prints them as text, CSV or JSON.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/quillora/quillora)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries: the window system plugins of Qt and a Japanese
# font for the grid's texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianDocs.cmake)
# CPack hands its own variables to that script.
set(CPACK_QUILLORA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
