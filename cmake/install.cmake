# What `cmake --install` puts under the prefix, and the Debian package made of it
# (`cpack -G DEB` in the build folder). The programs find their modules relative to their
# own folder, so the installed tree may be moved or unpacked under another prefix.
install(TARGETS vardik vardik-invoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${VARDIK_MODULES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vardik)

if(VARDIK_HOST)
  # What desktops read: the entry of their menus, the icon and the software centre's metainfo,
  # each named by the application id (also the window's class).
  set(VARDIK_DATA_OUT ${CMAKE_BINARY_DIR}/data)
  configure_file(data/vardik.desktop.in ${VARDIK_DATA_OUT}/${VARDIK_APP_ID}.desktop @ONLY)
  configure_file(data/vardik.metainfo.xml.in ${VARDIK_DATA_OUT}/${VARDIK_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${VARDIK_DATA_OUT}/${VARDIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VARDIK_DATA_OUT}/${VARDIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # One drawing; the fixed sizes are rendered from it.
  set(VARDIK_ICON_SOURCE ${CMAKE_SOURCE_DIR}/data/icons/vardik.svg)
  find_program(VARDIK_RSVG_CONVERT rsvg-convert REQUIRED)
  set(VARDIK_ICON_FILES)
  foreach(size 16 24 32 48 64 128 256 512)
    set(icon ${VARDIK_DATA_OUT}/icons/${size}x${size}/${VARDIK_APP_ID}.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VARDIK_DATA_OUT}/icons/${size}x${size}
      COMMAND ${VARDIK_RSVG_CONVERT} --width=${size} --height=${size} --output=${icon} ${VARDIK_ICON_SOURCE}
      DEPENDS ${VARDIK_ICON_SOURCE}
      VERBATIM)
    list(APPEND VARDIK_ICON_FILES ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(vardik-icons ALL DEPENDS ${VARDIK_ICON_FILES})
  install(FILES ${VARDIK_ICON_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${VARDIK_APP_ID}.svg)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local-first Markdown notes for command snippets")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Vardik keeps command snippets as Markdown notes in a workspace folder, edits them as rich text, "
       "exports them as HTML, PDF or Markdown, backs the workspace up to zip archives and can lock a "
       "note with a password.")
set(CPACK_PACKAGE_CONTACT "Vardik developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies are those of the linked libraries, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
