# The Debian package for Linux players (`./dev.sh package`, or `cpack -G DEB` in a build folder):
# the program and the tools in /usr/bin, the desktop entry, the icons in the hicolor theme and the
# software centre's page. Read from the top CMakeLists.txt after every folder, so that the
# targets exist.
include(GNUInstallDirs)
set(ravenlog_packaging_dir ${CMAKE_CURRENT_LIST_DIR})

# The program and ravenlog-convert install themselves; the other tools are installed here. A
# tool another branch adds is picked up once its target exists.
set(ravenlog_installed_tools ravenlog ravenlog-convert)
foreach(tool ravenlog-rtfdump ravenlog-find)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND ravenlog_installed_tools ${tool})
  endif()
endforeach()
if(NOT TARGET ravenlog)
  list(REMOVE_ITEM ravenlog_installed_tools ravenlog)
endif()
# They link only system libraries. Qt's project setup gives every program the run path
# $ORIGIN:$ORIGIN/../lib for a self-contained install; from /usr/bin the loader would look in
# /usr/bin and /usr/lib before the system's library folders.
set_target_properties(${ravenlog_installed_tools} PROPERTIES INSTALL_RPATH "")

set(ravenlog_icon_sizes 16 32 48 64 128 256)
if(TARGET ravenlog)
  install(FILES ${ravenlog_packaging_dir}/ravenlog.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ravenlog_packaging_dir}/ravenlog.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size IN LISTS ravenlog_icon_sizes)
    install(FILES ${ravenlog_packaging_dir}/icons/${size}x${size}/ravenlog.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
install(FILES ${ravenlog_packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravenlog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ravenlog maintainers <maintainers@users.noreply.c-seed-b0ae4fe8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "coloured reader for the chat logs of the game Ravenmoor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
ravenlog shows the chat logs that the client of the online game Ravenmoor
writes: every line goes to one of eight channels by its message type, the
channels switched off are left out and the others are shown in their own
colours. A whole evening's log of a million lines can be scrolled, selected
and copied as plain text, HTML or RTF.

Читалка лога для игры Ravenmoor: цветной просмотр чата игры.

The package also holds the command-line tools ravenlog-convert (a log to the
RTF document the program shows) and ravenlog-rtfdump (the text and styles of
any RTF file).]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps. What it cannot see: Qt loads its platform plugin at run
# time, and Cyrillic needs a font that has it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Qt's own dialogs in Russian, like the rest of the program; without them they are in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(RAVENLOG_TESTS AND NOT RAVENLOG_FUZZ)
  add_test(NAME packaging_files COMMAND ${CMAKE_COMMAND} -DPACKAGING_DIR=${ravenlog_packaging_dir}
    -DVERSION=${PROJECT_VERSION} "-DTOOLS=${ravenlog_installed_tools}" "-DICON_SIZES=${ravenlog_icon_sizes}"
    -P ${ravenlog_packaging_dir}/check_files.cmake)
  if(TARGET ravenlog)
    add_test(NAME packaging_validate COMMAND ${ravenlog_packaging_dir}/validate.sh
      ${ravenlog_packaging_dir}/ravenlog.desktop ${ravenlog_packaging_dir}/ravenlog.metainfo.xml)
    set_tests_properties(packaging_validate PROPERTIES SKIP_RETURN_CODE 77)
  endif()

  set(expected_files)
  foreach(tool IN LISTS ravenlog_installed_tools)
    list(APPEND expected_files usr/${CMAKE_INSTALL_BINDIR}/${tool})
  endforeach()
  if(TARGET ravenlog)
    list(APPEND expected_files usr/${CMAKE_INSTALL_DATADIR}/applications/ravenlog.desktop
      usr/${CMAKE_INSTALL_DATADIR}/metainfo/ravenlog.metainfo.xml)
    foreach(size IN LISTS ravenlog_icon_sizes)
      list(APPEND expected_files usr/${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/ravenlog.png)
    endforeach()
  endif()
  list(APPEND expected_files usr/${CMAKE_INSTALL_DOCDIR}/copyright)
  add_test(NAME packaging_install_tree COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${PROJECT_BINARY_DIR}/packaging-install-tree "-DEXPECTED=${expected_files}"
    -P ${ravenlog_packaging_dir}/check_install_tree.cmake)
endif()
