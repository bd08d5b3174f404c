# Installing and packaging.
#
# `cmake --install BUILD --prefix ROOT` lays out the same tree as the Debian package, under
# ROOT: the program folder whole in opt/kesan-ritm (the program looks for its driver,
# template, atlas, skins and manual beside itself), the menu entry and the icon in usr/share,
# and the commands usr/bin/kesan-ritm and usr/bin/kesan-ritm-cli (links into the program
# folder). `cpack -G DEB` in the build folder writes kesan-ritm_<version>_amd64.deb with
# ROOT = /.
#
# The program folder of an installed program holds UserDatabase.txt: with it the program keeps
# each user's database in their data folder (~/.local/share/kesan-ritm/DB), since the program
# folder belongs to the system. The build's own program folder (build/<dir>/app) has no marker
# and keeps its database in app/DB.

set(KESAN_INSTALL_APPDIR "opt/kesan-ritm" CACHE STRING
    "The program folder, relative to the install prefix")
set(KESAN_INSTALL_DATADIR "usr/share" CACHE STRING
    "Menu entries and icons, relative to the install prefix")
set(KESAN_INSTALL_BINDIR "usr/bin" CACHE STRING
    "The kesan-ritm command, relative to the install prefix")

install(TARGETS kesan-ritm kesan-ritm-cli kesan-ritm-cli-draw kesan-xls-reader kesan-biosig-reader
        RUNTIME DESTINATION ${KESAN_INSTALL_APPDIR})
install(TARGETS hrvlink LIBRARY DESTINATION ${KESAN_INSTALL_APPDIR}
        RUNTIME DESTINATION ${KESAN_INSTALL_APPDIR})
# The data files beside the program, taken from the sources the build copies them from (so a
# file left over in the build's program folder, or its DB/, never reaches an installation).
install(FILES ${PROJECT_SOURCE_DIR}/resources/app/Conclusion.rtf
              ${PROJECT_SOURCE_DIR}/resources/app/Suppliers.txt
              ${PROJECT_SOURCE_DIR}/resources/app/About.txt
              ${PROJECT_SOURCE_DIR}/packaging/UserDatabase.txt
        DESTINATION ${KESAN_INSTALL_APPDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Atlas DESTINATION ${KESAN_INSTALL_APPDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Skins/ DESTINATION ${KESAN_INSTALL_APPDIR}/Skins
        FILES_MATCHING PATTERN "*.qss")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/manual/ DESTINATION ${KESAN_INSTALL_APPDIR}/Help)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/kesan-ritm.desktop
        DESTINATION ${KESAN_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/app.svg
        DESTINATION ${KESAN_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME kesan-ritm.svg)

# The commands on PATH (the program and its command line): relative links, so that they hold
# under any prefix. The programs find their folder through /proc/self/exe, which names the
# link's target.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
foreach(_kesan_command kesan-ritm kesan-ritm-cli)
  file(RELATIVE_PATH _kesan_link_target /${KESAN_INSTALL_BINDIR}
       /${KESAN_INSTALL_APPDIR}/${_kesan_command})
  file(CREATE_LINK ${_kesan_link_target} ${CMAKE_BINARY_DIR}/packaging/${_kesan_command} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${_kesan_command}
          DESTINATION ${KESAN_INSTALL_BINDIR})
endforeach()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesan-ritm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kesan-Ritm developers <kesan-ritm@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "heart rate variability: one-lead ECG recording, analysis and recommendations")
# The synopsis is the summary above; these are the lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kesan-Ritm keeps a database of participants and their examinations, records the
ECG of a one-lead sensor at 512 samples/s, detects the beats and analyses the RR
intervals into heart-rate-variability indices (time domain, histogram, spectrum).
It derives a constitution profile and a meridian profile, matches them against
built-in recommendation tables and helps compose a printable conclusion.
The interface is in Russian. The package brings a simulated sensor driver.")
# The shared libraries the programs link give the runtime packages (Qt with its SVG module,
# whose plugins draw the icons; FreeXL; zlib; Nettle; EDFlib, BioSig and soxr for other
# devices' ECG files); the documents name fonts that Liberation
# stands in for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, qt6-translations-l10n")
# Bluetooth chest straps are reached through the system's Bluetooth service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez")
# The package must not own /opt (see packaging/disown-opt.sh); the qt6-translations-l10n
# package brings Qt's own texts in Russian, which the program loads at start.
set(CPACK_KESAN_DISOWN_OPT ${PROJECT_SOURCE_DIR}/packaging/disown-opt.sh)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/DisownOpt.cmake)
include(CPack)
