# The sampled point-shape store: 99 figures drawn and sampled at build time.
include(${CMAKE_CURRENT_LIST_DIR}/generated_resources.cmake)
quelb_host_tool(gen_bturtles ${CMAKE_CURRENT_LIST_DIR}/gen_bturtles.cpp)
quelb_generated_resources(gen_bturtles bturtles TBIN bin "Drawing the point shapes" BTURTLES)
