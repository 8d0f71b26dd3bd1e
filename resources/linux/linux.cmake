# Installing on a Linux desktop (cmake --install, GNUInstallDirs) and the
# Debian package (cpack -G DEB). Files of the desktop integration are in
# this folder; the icon's PNGs are rendered at build time from the drawing
# the window paints.
include(GNUInstallDirs)
set(KORVEX_LINUX_DIR ${CMAKE_CURRENT_LIST_DIR})
set(linux_out ${PROJECT_BINARY_DIR}/linux)
set(KORVEX_ICON_SIZES 16 32 48 64 128 256)

# Who the package names as its maintainer, and the changelog's author.
set(KORVEX_MAINTAINER "Korvex authors <korvex@korvex.invalid>" CACHE STRING
    "Maintainer of the Debian package: a name and an address, Name <user@host.domain>")
if(NOT KORVEX_MAINTAINER MATCHES "^[^<>@]*[^ <>@] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "KORVEX_MAINTAINER '${KORVEX_MAINTAINER}' is not of the form 'Name <user@host.domain>'")
endif()

# gzip -9n: no name or time in the header, so a rebuild gives the same bytes.
function(korvex_gzip source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed (${status})")
  endif()
endfunction()

# Only what the package ships is stripped (cpack, cmake --install --strip),
# and of the sections a debugger alone uses, the compiler's notes too.
install(TARGETS korvex-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(korvex_programs korvex-headless)
if(TARGET korvex)
  install(TARGETS korvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND korvex_programs korvex)

  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(render_icons ${KORVEX_LINUX_DIR}/render_icons.cpp
                 ${PROJECT_SOURCE_DIR}/desktop/windows/program_icon.cpp)
  target_link_libraries(render_icons PRIVATE Qt6::Gui)
  set(icon_files)
  foreach(size IN LISTS KORVEX_ICON_SIZES)
    list(APPEND icon_files ${linux_out}/icons/${size}x${size}/apps/org.korvex.Korvex.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND render_icons ${linux_out}/icons ${KORVEX_ICON_SIZES}
    DEPENDS render_icons
    COMMENT "Rendering the program icon")
  add_custom_target(korvex_icons ALL DEPENDS ${icon_files})
  install(DIRECTORY ${linux_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${KORVEX_LINUX_DIR}/org.korvex.Korvex.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${KORVEX_LINUX_DIR}/org.korvex.Korvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${KORVEX_LINUX_DIR}/org.korvex.Korvex.metainfo.xml.in ${linux_out}/org.korvex.Korvex.metainfo.xml @ONLY)
  install(FILES ${linux_out}/org.korvex.Korvex.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${KORVEX_LINUX_DIR}/korvex-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME korvex.xml)
endif()

foreach(program IN LISTS korvex_programs)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endforeach()

foreach(page korvex.6 korvex-headless.6)
  configure_file(${KORVEX_LINUX_DIR}/${page} ${linux_out}/${page} @ONLY)
  korvex_gzip(${linux_out}/${page} ${linux_out}/${page}.gz)
  install(FILES ${linux_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()

# The changelog, and the copyright in Debian's machine-readable form, whose
# licence text is LICENSE's.
execute_process(COMMAND date -u -R -d "${KORVEX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE KORVEX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${KORVEX_LINUX_DIR}/changelog.in ${linux_out}/changelog @ONLY)
korvex_gzip(${linux_out}/changelog ${linux_out}/changelog.gz)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE does not start with its title and copyright line")
endif()
set(KORVEX_COPYRIGHT "${CMAKE_MATCH_1}")
# The licence's paragraphs, one space in, a blank line written " .".
string(STRIP "${CMAKE_MATCH_2}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " KORVEX_LICENSE_TEXT " ${license}")
configure_file(${KORVEX_LINUX_DIR}/copyright.in ${linux_out}/copyright @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${linux_out}/changelog.gz
        ${linux_out}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex)
set(CPACK_PACKAGE_VENDOR "the Korvex authors")
set(CPACK_PACKAGE_VERSION ${KORVEX_VERSION})
set(CPACK_PACKAGE_CONTACT "${KORVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the VG5000µ home computer")
set(CPACK_PACKAGE_DESCRIPTION [[
Korvex emulates the Philips/Radiola/Schneider VG5000µ home computer of
1984: its Z80 processor, its EF9345 video processor, keyboard, joysticks,
cassette and SD-card storage, printer and sound. It ships its own free
firmware, BASIC included, so it runs without any original ROM.

A debugger and a tape recorder window come with it, and korvex-headless
runs the same machine without a window, for scripts and tests.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so dpkg-shlibdeps cannot see them: the window
# system plugins and Qt's own French texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
include(CPack)
