# tolvern_embed_resources(<target> SCRIPT <resource script> FILES <file>...)
#
# Compiles a program's resources into <target>: the resource script and every file
# it names, as byte arrays behind tolvern::afx::ModuleResources(). Files are found
# by their names without folders, as the script names them.
function(tolvern_embed_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SCRIPT" "FILES")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE)
  set(files)
  foreach(f ${ARG_FILES})
    get_filename_component(abs ${f} ABSOLUTE)
    list(APPEND files ${abs})
  endforeach()
  string(REPLACE ";" "|" file_list "${files}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} "-DFILES=${file_list}" -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResourcesScript.cmake
    DEPENDS ${script} ${files} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResourcesScript.cmake
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
