# Instruments and sound effects: WAVE resources synthesised at build time.
quelb_host_tool(gen_samples ${CMAKE_CURRENT_LIST_DIR}/gen_samples.cpp)

set(samples_dir ${CMAKE_BINARY_DIR}/resources/samples)
set(sample_names "")
foreach(n RANGE 1 33)
  list(APPEND sample_names INS_${n})
endforeach()
foreach(n RANGE 1 19)
  list(APPEND sample_names SFX_${n})
endforeach()
set(sample_files "")
foreach(name ${sample_names})
  list(APPEND sample_files ${samples_dir}/${name}.wav)
endforeach()

add_custom_command(OUTPUT ${sample_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${samples_dir}
  COMMAND gen_samples ${samples_dir}
  DEPENDS gen_samples
  COMMENT "Synthesising instruments and sound effects")
add_custom_target(samples_data DEPENDS ${sample_files})

foreach(name ${sample_names})
  quelb_add_resource(${name} WAVE ${samples_dir}/${name}.wav DEPENDS samples_data)
endforeach()
