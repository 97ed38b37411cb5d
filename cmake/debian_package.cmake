# The Debian package: `cpack -G DEB` in the build folder makes wavor_<version>_<arch>.deb from
# what `cmake --install` installs, under /usr. Its Depends come from the shared libraries the
# binary links (dpkg-shlibdeps), not from a hand-kept list.
set(WAVOR_PACKAGE_MAINTAINER "the wavor developers <wavor@invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wavor)
set(CPACK_PACKAGE_VENDOR "the wavor developers")
set(CPACK_PACKAGE_CONTACT ${WAVOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "steady tone of an exact frequency on an emulated PC speaker")
set(CPACK_PACKAGE_DESCRIPTION
    "wavor sounds a steady tone of an exact frequency for listening experiments with low audio\n"
    "frequencies, retuned from the keyboard in steps down to 0.01 Hz or sweeping by itself\n"
    "between two frequencies. The IBM PC speaker (timer channel 2 and port 61h) is emulated\n"
    "exactly and played band-limited on the sound card, recorded to a file or rendered offline.\n"
    "The DOS program WAVOR.COM, built from the same core, comes with it.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sox, dosbox")

include(CPack)
