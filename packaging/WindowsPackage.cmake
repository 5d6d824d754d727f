# The Windows zip, made by CPack's ZIP generator from the install rules of the tree:
# `cpack -G ZIP` in the build folder writes tolvern-<version>-windows-x64.zip, with
# tolvern-cli.exe, the README for Windows (Japanese and English) and the notices of
# Tolvern and of everything linked into the program, gathered by ./build-windows.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/windows/README-Windows.txt DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION licenses RENAME Tolvern.txt)
install(DIRECTORY ${TOLVERN_WINDOWS_DEPS}/licenses/ DESTINATION licenses)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tolvern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tolvern-${PROJECT_VERSION}-windows-x64)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
include(CPack)
