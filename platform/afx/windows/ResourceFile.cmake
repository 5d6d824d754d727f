# tolvern_resource_file(<target> SCRIPT <resource script> MANIFEST <manifest>)
#
# Compiles a program's resources into <target> as Windows resources: the resource
# script becomes a .rc file (resources_to_rc.py) that windres compiles, with the
# files it names and the manifest.
find_program(TOLVERN_PYTHON3 python3 REQUIRED)

function(tolvern_resource_file target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SCRIPT;MANIFEST" "")
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE)
  get_filename_component(manifest ${ARG_MANIFEST} ABSOLUTE)
  get_filename_component(folder ${script} DIRECTORY)
  file(GLOB named_files ${folder}/*.ico)
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/resources_to_rc.py)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  add_custom_command(
    OUTPUT ${rc}
    COMMAND ${TOLVERN_PYTHON3} ${generator} ${script} ${manifest} ${rc}
    DEPENDS ${generator} ${script} ${manifest}
    COMMENT "Writing the resource file of ${target}"
    VERBATIM)
  # windres reads the .rc as UTF-8 and sees the icon change too.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${named_files}")
  target_sources(${target} PRIVATE ${rc})
endfunction()
