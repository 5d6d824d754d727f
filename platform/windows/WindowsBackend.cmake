# The platform layer's Windows backend: the wide file calls, the console's events in
# place of signals, the command line and console, processes, and the messages with
# the Japanese catalogue built in (po/ja.po through msgfmt, as bytes).
# Included by platform/CMakeLists.txt, so that the generated source belongs to the
# folder of its library.
set(windows_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(tolvern_platform_base PRIVATE
  ${windows_dir}/AnsiFileWindows.cpp
  ${windows_dir}/ConsoleWindows.cpp
  ${windows_dir}/MessagesWindows.cpp
  ${windows_dir}/ProcessWindows.cpp
  ${windows_dir}/SignalCleanupWindows.cpp
  ${windows_dir}/Wide.cpp)

find_program(MSGFMT msgfmt REQUIRED)
set(mo ${CMAKE_CURRENT_BINARY_DIR}/ja.mo)
set(catalogue ${CMAKE_CURRENT_BINARY_DIR}/JapaneseCatalogue.cpp)
add_custom_command(
  OUTPUT ${catalogue}
  COMMAND ${MSGFMT} --check -o ${mo} ${PROJECT_SOURCE_DIR}/po/ja.po
  COMMAND ${CMAKE_COMMAND} -DCATALOGUE=${mo} -DOUTPUT=${catalogue} -P ${windows_dir}/EmbedCatalogue.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/po/ja.po ${windows_dir}/EmbedCatalogue.cmake
  COMMENT "Building the Japanese message catalogue into the program"
  VERBATIM)
target_sources(tolvern_platform_base PRIVATE ${catalogue})
