# Installing on a Linux desktop (cmake --install, GNUInstallDirs) and the
# Debian package (cpack -G DEB). Files of the desktop integration are in
# this folder; the icon's PNGs are rendered at build time from the drawing
# the window paints.
include(GNUInstallDirs)
set(KORVEX_LINUX_DIR ${CMAKE_CURRENT_LIST_DIR})
set(linux_out ${PROJECT_BINARY_DIR}/linux)
set(KORVEX_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS korvex-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET korvex)
  install(TARGETS korvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
  install(FILES ${KORVEX_LINUX_DIR}/org.korvex.Korvex.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${KORVEX_LINUX_DIR}/korvex-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME korvex.xml)
endif()

foreach(page korvex.6 korvex-headless.6)
  configure_file(${KORVEX_LINUX_DIR}/${page} ${linux_out}/${page} @ONLY)
  install(FILES ${linux_out}/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex)
set(CPACK_PACKAGE_VENDOR "the Korvex authors")
set(CPACK_PACKAGE_CONTACT "the Korvex authors <korvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the VG5000µ home computer")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvex emulates the Philips/Radiola/Schneider VG5000µ home computer: its Z80, its EF9345 video processor, keyboard, joysticks, cassette and SD-card storage, printer and sound. It ships its own free firmware, BASIC included, so it runs without any original ROM. korvex-headless runs the same machine without a window, for scripts.")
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
