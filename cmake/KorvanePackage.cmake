# The Debian package: "cpack -G DEB" in a build folder (package.sh builds a
# clean one) makes korvane_<version>_amd64.deb of what "cmake --install"
# installs, under /usr. The version is the project's (the top-level
# project() line); nothing here repeats it.

set(KORVANE_PACKAGE_MAINTAINER "The Korvane developers <korvane@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/korvane/korvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-block partial least squares of landmark shape")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane is a desktop program for geometric morphometrics. It studies how\n"
    "the shape of specimens, recorded as two-dimensional landmark coordinates,\n"
    "covaries with other variables measured on the same specimens or with a\n"
    "second set of landmarks: generalized Procrustes superimposition,\n"
    "thin-plate-spline partial warps with the uniform component, two-block\n"
    "partial least squares, permutation tests, ordination plots and predicted\n"
    "shapes drawn as deformation grids.\n"
    "\n"
    "The package holds the window program korvane, the command-line program\n"
    "korvane-cli that runs the same analyses, and example data: 67 papionin\n"
    "skulls with 70 landmarks each.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_KORVANE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KorvaneStrip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
# The libraries the programs link: found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see, because nothing links it:
set(korvane_runtime_packages
  # The figures, the printed pages and the report name the fonts "Arial" and
  # "Courier New"; fontconfig maps them to these metric-compatible fonts.
  fonts-liberation2
  # TIFF pictures are written by Qt's image-format plugin, which is loaded,
  # not linked.
  qt6-image-formats-plugins
)
# (The other picture formats need no plugin package: BMP, PNG and JPEG are
# part of libqt6gui6, SVG comes with libqt6svg6, which the programs link, and
# GIF with libgif7; EMF is our own writer.)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${korvane_runtime_packages})

include(CPack)
