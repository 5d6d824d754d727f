# What `cmake --install` puts on a Linux desktop: the program, its icon in the
# desktop's icon theme (drawn from icon 128), its desktop entry and the MIME type
# of what it opens (tolvern-mime.xml says why).
include(GNUInstallDirs)

set(tolvern_icon_pngs)
foreach(size 48 128)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/tolvern.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
    COMMAND tolvern-icon-png ${CMAKE_CURRENT_LIST_DIR}/Tolvern.ico ${png} ${size}
    DEPENDS tolvern-icon-png ${CMAKE_CURRENT_LIST_DIR}/Tolvern.ico
    COMMENT "Drawing the ${size} x ${size} desktop icon"
    VERBATIM)
  list(APPEND tolvern_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tolvern_desktop_icons ALL DEPENDS ${tolvern_icon_pngs})

install(TARGETS tolvern RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tolvern.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tolvern-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tolvern.xml)
