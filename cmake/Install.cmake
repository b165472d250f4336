# Installing as a desktop program: `cmake --install <build> --prefix P` lays out
#   P/bin/orbiclock                      the command-line program (the build's Orbiclock)
#   P/libexec/orbiclock/                 orbiclock-settings, orbiclock-desktop
#   P/share/orbiclock/                   the shipped files, read only
#   P/share/{applications,icons,metainfo,man}  what the desktop and man look for.
# AppPaths finds the shipped files from the executables at these places relative to each other, so the
# directory variables below must keep their default relative values.
include(GNUInstallDirs)
set(ORBICLOCK_APP_ID "io.github.orbiclock.Orbiclock")
set(ORBICLOCK_INSTALL_SHAREDIR "${CMAKE_INSTALL_DATADIR}/orbiclock")
set(ORBICLOCK_INSTALL_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/orbiclock")
foreach(pair "BINDIR;bin" "DATADIR;share" "LIBEXECDIR;libexec")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  if(NOT CMAKE_INSTALL_${name} STREQUAL expected)
    message(FATAL_ERROR "CMAKE_INSTALL_${name} must be \"${expected}\": the installed programs find their files there")
  endif()
endforeach()

# The Debian package (make package): everything installed, under /usr, with the shared libraries'
# packages found by dpkg-shlibdeps.
function(orbiclock_configure_package)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME orbiclock)
  set(CPACK_PACKAGE_VENDOR "The Orbiclock developers")
  set(CPACK_PACKAGE_CONTACT "The Orbiclock developers <orbiclock@users.noreply.github.com>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "world-clock map with day and night as the desktop wallpaper")
  set(CPACK_PACKAGE_DESCRIPTION
"Orbiclock turns the desktop into a live world-clock map: a world map sized to
the screen, a day, twilight and night band that slides with the time of day,
and a small clock at each of your places, coloured by whether the sun is up
there. A settings window chooses and edits the places; the command orbiclock
-autoupdate rebuilds the page for scheduled updates.")
  set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/orbiclock/orbiclock")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME "orbiclock_${PROJECT_VERSION}_amd64")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What is loaded at run time, which dpkg-shlibdeps cannot see: the city search's SQLite driver, the
  # windows' display platforms (only recommended by Qt's own package), and the face the wallpaper's
  # labels fall back to. Arial's metric twin is what they look for first.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-dejavu-core")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
  set(CPACK_THREADS 2)
  set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}")
  include(CPack)
endfunction()
