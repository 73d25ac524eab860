# The installed layout: the programs in bin/, the page files in share/farewise/
# (the programs look there when no data/ is beside them), the desktop entry,
# icons and AppStream metadata from resources/desktop, the manual pages and
# completions from resources/man and resources/completions. The simulator is a
# tool for trying and testing, not for every user's PATH: it goes to
# libexec/farewise. The updater is left out: an installed copy is updated by
# the system's package manager.
#
# `cpack -G DEB` in the build folder makes the Debian package; its library
# dependencies come from dpkg-shlibdeps, the rest are named below.
include(GNUInstallDirs)
# GNUInstallDirs names the documentation folder after the project (Farewise); Debian's is the package's.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/farewise)

set(farewise_installed_programs)
foreach(program Farewise farewise-cli)
  if(TARGET ${program})
    list(APPEND farewise_installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${farewise_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET farewise-sites)
  install(TARGETS farewise-sites RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/farewise)
endif()
# What a search writes (ticketinfo/) is never shipped.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/farewise
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.js" PATTERN "*.gif" PATTERN "*.png" PATTERN "*.svg"
        PATTERN ticketinfo EXCLUDE)

set(farewise_default_contact "The Farewise developers <developers@farewise.org>")
set(FAREWISE_PACKAGE_CONTACT "${farewise_default_contact}" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\" (-DFAREWISE_PACKAGE_CONTACT=...)")
# Build folders made before kept the old default, an address no mail reaches.
if(FAREWISE_PACKAGE_CONTACT MATCHES "@localhost>?$")
  set(FAREWISE_PACKAGE_CONTACT "${farewise_default_contact}" CACHE STRING "Maintainer of the Debian package" FORCE)
endif()

# The Debian documentation: the copyright file in the machine-readable format,
# and the changelog, compressed as policy asks; both name the maintainer.
string(TIMESTAMP FAREWISE_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/resources/package/copyright ${doc_dir}/copyright COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/package/changelog.in ${doc_dir}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${GZIP} -9nc ${doc_dir}/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${doc_dir}/changelog
  COMMENT "Compressing the package changelog")
add_custom_target(farewise_package_docs ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME farewise)
set(CPACK_PACKAGE_VENDOR "The Farewise developers")
set(CPACK_PACKAGE_CONTACT ${FAREWISE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fare search over the booking sites of airlines and travel agents")
# Lines of at most 80 columns, as Debian asks of a description.
set(CPACK_PACKAGE_DESCRIPTION
    "Farewise asks the booking sites of fourteen airlines and two travel agents at\n"
    "once, extracts every offer, rates it against the route's full economy fare and\n"
    "shows the offers as sortable tables. It keeps a price history of every search,\n"
    "watches trips and notifies the desktop when a price falls, and carries an\n"
    "offline flight timetable and a command line tool, farewise-cli.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, so not found by shlibdeps: a font that has the Chinese the pages
# are written in. (The browser engine's helper process comes with the engine's
# own dependencies.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
# Qt's own words in the window's dialogs ("确定", "取消"); without them Qt's English stay.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
