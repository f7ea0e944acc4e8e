# quelb_generated_resources(TOOL DIR TYPE EXT COMMENT NAMES...): runs the generator TOOL once
# on the folder resources/DIR of the build, where it writes NAME.EXT for every name, and
# embeds each file as resource NAME of TYPE. The files are made by the target DIR_data.
include_guard(GLOBAL)

function(quelb_generated_resources tool dir type ext comment)
  set(out_dir ${CMAKE_BINARY_DIR}/resources/${dir})
  set(files "")
  foreach(name ${ARGN})
    list(APPEND files ${out_dir}/${name}.${ext})
  endforeach()

  add_custom_command(OUTPUT ${files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${tool} ${out_dir}
    DEPENDS ${tool}
    COMMENT "${comment}")
  add_custom_target(${dir}_data DEPENDS ${files})

  foreach(name ${ARGN})
    quelb_add_resource(${name} ${type} ${out_dir}/${name}.${ext} DEPENDS ${dir}_data)
  endforeach()
endfunction()
