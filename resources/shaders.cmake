# The shader sources, read by the GL set-up.
quelb_add_resource(QUEFX TBIN ${CMAKE_CURRENT_SOURCE_DIR}/shaders/quefx.frag)
quelb_add_resource(GEOMSHD TBIN ${CMAKE_CURRENT_SOURCE_DIR}/shaders/geomshd.vert)
