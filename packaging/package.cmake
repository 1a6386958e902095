# The Debian package (cpack -G DEB, see scripts/package.sh): zazav and zazav-cli in /usr/bin with
# their manual pages, the desktop entry, the icon and the AppStream metainfo. The shared libraries
# the programs link are found by dpkg-shlibdeps; what they need only at run time is listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zazav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zazav developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn product photos into a looping animated GIF banner")
set(CPACK_PACKAGE_DESCRIPTION
  "zazav collects up to 40 product photos (BMP, JPEG, GIF, PNG, WebP, HEIC, HEIF, AVIF) and makes
them into a looping animated GIF banner, each photo one frame with its own 256-colour palette.
zazav is the Qt window; zazav-cli composes the same banners from the command line and looks
into GIF files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zazav developers <zazav@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked: Qt's X11 platform plugin, a Korean font for the windows'
# texts, and xdg-open for the addresses the banner strip opens. Qt's own Korean translations are
# recommended: without them the buttons of Qt's own dialogs stay English.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-nanum, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)

# The installed tree as the package ships it, checked with the validators of desktop entries and
# AppStream metainfo.
if(ZAZAV_TESTS AND ZAZAV_APP AND NOT ZAZAV_TSAN)
  add_test(NAME InstalledTree
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-installed-tree.sh ${CMAKE_BINARY_DIR})
endif()
