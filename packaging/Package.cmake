# The Debian package, made by CPack's DEB generator from the install rules of the
# tree: `cpack -G DEB` in the build folder writes tolvern_<version>_amd64.deb.
# Its dependencies come from the binaries through dpkg-shlibdeps.
include(GNUInstallDirs)

set(TOLVERN_PACKAGE_MAINTAINER "Tolvern developers <maintainers@users.noreply.c-seed-de125cee.example>"
    CACHE STRING "The Maintainer field of the Debian package")

# What Debian asks of every package: its copyright file and its changelog,
# compressed like the manual pages.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tolvern)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(tolvern_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog_gz} DESTINATION ${doc_dir})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/tolvern-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tolvern-cli)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.tolvern.Tolvern.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-break the lines of Japanese text files at a chosen length")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvern re-breaks the lines of a Japanese plain-text file at a line length you\n"
    "choose, counted in characters or in half-width units. The dialog (tolvern)\n"
    "takes a dropped file or one opened from the file manager, and tolvern-cli\n"
    "runs the same conversion from a shell. The output is written beside the input\n"
    "in code page 932 (Shift_JIS) with CR LF line ends.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVERN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: the dialog's template font, without which it falls back
# to another font and another size; the SVG loader of gdk-pixbuf, which GTK's
# theme needs to draw the radio buttons (it warns without it); the icon theme of
# the message boxes' icons. Completion needs bash's completion framework.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-mincho, librsvg2-common, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
include(CPack)
