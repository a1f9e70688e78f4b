# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# What `cmake --install` puts under the prefix, and the Debian package made from it:
#   bin/tintavo, bin/tintavo-cli
#   lib/tintavo/              the slow method's two libraries, which the engine loads from
#                             there when the slow method first runs (platform/InstallLayout)
#   share/tintavo/            help pages and the example project
#   share/applications/, share/mime/packages/, share/icons/hicolor/, share/man/man1/,
#   share/metainfo/       the AppStream description software centres list
#   share/doc/tintavo/    copyright (machine-readable) and changelog.gz, as Debian keeps them
# Nothing installed names the build folder: the programs find the two libraries beside
# them or in ../lib/tintavo only (engine/SolverLibraries).
include(GNUInstallDirs)

set(TINTAVO_APP_ID io.github.tintavo.Tintavo)
set(TINTAVO_INSTALL_LIBDIR lib/tintavo)
set(TINTAVO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tintavo)
file(RELATIVE_PATH TINTAVO_LIBDIR_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${TINTAVO_INSTALL_LIBDIR})
file(RELATIVE_PATH TINTAVO_DATADIR_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${TINTAVO_INSTALL_DATADIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallDirs.h.in ${CMAKE_BINARY_DIR}/generated/InstallDirs.h
  @ONLY)

set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)

# Programs and libraries.
set(programs tintavo-cli)
if(TARGET tintavo)
  list(APPEND programs tintavo)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tintavoapi spsolver LIBRARY DESTINATION ${TINTAVO_INSTALL_LIBDIR})
# A stripped install (`cmake --install --strip`, and the package) drops the compilers' notes
# as well, as Debian's own packages do.
if(CMAKE_STRIP)
  set(stripped bin/tintavo-cli ${TINTAVO_INSTALL_LIBDIR}/libtintavoapi.so
    ${TINTAVO_INSTALL_LIBDIR}/libspsolver.so)
  if(TARGET tintavo)
    list(APPEND stripped bin/tintavo)
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(f ${stripped})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${f}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

# Data the program reads.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Help DESTINATION ${TINTAVO_INSTALL_DATADIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/examples DESTINATION ${TINTAVO_INSTALL_DATADIR})

# Manual pages, with the version filled in and compressed as Debian keeps them.
set(manpages tintavo-cli)
if(TARGET tintavo)
  list(APPEND manpages tintavo)
endif()
set(manfiles "")
foreach(page ${manpages})
  configure_file(${desktop}/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9nkf ${page}.1
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 VERBATIM)
  list(APPEND manfiles ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(tintavo_manpages ALL DEPENDS ${manfiles})
install(FILES ${manfiles} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The machine-readable copyright and the changelog (Debian's format, compressed as Debian keeps
# it; its newest entry is this version, which tests/scripts/package_test.sh checks).
set(TINTAVO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tintavo)
configure_file(${CMAKE_SOURCE_DIR}/resources/package/changelog ${CMAKE_BINARY_DIR}/doc/changelog
  COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nkf changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/doc
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(tintavo_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${TINTAVO_INSTALL_DOCDIR})
# What lintian reports of the binaries that is no fault of theirs, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tintavo)

# Desktop integration: the entry, the project file type and the icons.
if(TARGET tintavo)
  install(FILES ${desktop}/${TINTAVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${desktop}/${TINTAVO_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/${TINTAVO_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${desktop}/${TINTAVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # An install straight into a prefix (~/.local, /usr/local) brings the desktop's caches up
  # to date, so that .tnv files are known at once. Packaging (DESTDIR set, as CPack does)
  # leaves that to the system's triggers.
  set(update [[
    if("$ENV{DESTDIR}" STREQUAL "")
      find_program(TINTAVO_UPDATE_MIME update-mime-database)
      find_program(TINTAVO_UPDATE_DESKTOP update-desktop-database)
      if(TINTAVO_UPDATE_MIME)
        message(STATUS "Updating the MIME database in ${CMAKE_INSTALL_PREFIX}/@data@/mime")
        execute_process(COMMAND ${TINTAVO_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/@data@/mime")
      endif()
      if(TINTAVO_UPDATE_DESKTOP)
        execute_process(COMMAND ${TINTAVO_UPDATE_DESKTOP} -q
          "${CMAKE_INSTALL_PREFIX}/@data@/applications")
      endif()
    endif()]])
  string(REPLACE "@data@" "${CMAKE_INSTALL_DATADIR}" update "${update}")
  install(CODE "${update}")
endif()

# The Debian package: `cpack -G DEB` in the build folder. Its dependencies come from the
# libraries the programs and the two loaded libraries link (dpkg-shlibdeps); the triggers of
# shared-mime-info, desktop-file-utils and the icon cache pick up the new files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintavo)
set(CPACK_PACKAGE_VENDOR "Tintavo contributors")
set(CPACK_PACKAGE_CONTACT "Tintavo contributors <tintavo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colorize greyscale photos from a few colour strokes")
# The summary above is its first line; CPack indents these.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tintavo is an editor that colorizes greyscale photographs: paint a few colour
strokes over an old photo, press Process, and get a colour photo that keeps
every detail of the original's luminance. A fast method blends the strokes'
chroma along geodesic distances; a slow one solves an optimisation problem.

Projects (.tnv) keep a photo with its strokes. The package also holds
tintavo-cli, the same colorization for batch work.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tintavo/tintavo")
# Qt's own catalogues let its dialogs and buttons speak the interface's language; without
# them those stay English and all else works. Under Wayland Qt needs its Wayland plugin, else
# it runs through XWayland; xdg-utils opens the help pages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland, xdg-utils")
# CPack adds maintainer scripts that run ldconfig for any library under /usr/lib, though
# ours lie in a private folder no other program links against. Naming a postinst and a
# postrm that do not exist turns that off and adds no script (CPack then notes that it found
# no such files).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${CMAKE_BINARY_DIR}/no-maintainer-scripts/postinst;${CMAKE_BINARY_DIR}/no-maintainer-scripts/postrm")
include(CPack)
