# The installed layout: the programs in bin/, the page files in share/farewise/
# (the programs look there when no data/ is beside them), the desktop entry,
# icons and AppStream metadata from resources/desktop. The updater is left out:
# an installed copy is updated by the system's package manager.
#
# `cpack -G DEB` in the build folder makes the Debian package; its library
# dependencies come from dpkg-shlibdeps, the rest are named below.
include(GNUInstallDirs)

set(farewise_installed_programs)
foreach(program Farewise farewise-cli farewise-sites)
  if(TARGET ${program})
    list(APPEND farewise_installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${farewise_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What a search writes (ticketinfo/) is never shipped.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/farewise
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.js" PATTERN "*.gif" PATTERN "*.png" PATTERN "*.svg"
        PATTERN ticketinfo EXCLUDE)

set(FAREWISE_PACKAGE_CONTACT "The Farewise developers <farewise@localhost>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME farewise)
set(CPACK_PACKAGE_VENDOR "The Farewise developers")
set(CPACK_PACKAGE_CONTACT ${FAREWISE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fare search over the booking sites of airlines and travel agents")
set(CPACK_PACKAGE_DESCRIPTION
    "Farewise asks the booking sites of fourteen airlines and two travel agents at once, extracts every offer, rates it against the route's full economy fare and shows the offers as sortable tables. It also carries an offline flight timetable and a command line tool, farewise-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, so not found by shlibdeps: a font that has the Chinese the pages
# are written in. (The browser engine's helper process comes with the engine's
# own dependencies.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
