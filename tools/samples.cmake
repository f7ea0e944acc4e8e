# Instruments and sound effects: WAVE resources synthesised at build time.
include(${CMAKE_CURRENT_LIST_DIR}/generated_resources.cmake)
quelb_host_tool(gen_samples
  ${CMAKE_CURRENT_LIST_DIR}/gen_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/dsp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/source_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/wave_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/instruments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/effects.cpp)

set(sample_names "")
foreach(n RANGE 1 33)
  list(APPEND sample_names INS_${n})
endforeach()
foreach(n RANGE 1 19)
  list(APPEND sample_names SFX_${n})
endforeach()
quelb_generated_resources(gen_samples samples WAVE wav
  "Synthesising instruments and sound effects" ${sample_names})
