# The soundtrack: song images and automation records, composed at build time. The composer
# is a library of its own so that its tests can run it again.
include(${CMAKE_CURRENT_LIST_DIR}/generated_resources.cmake)
add_library(gen_songs_core STATIC ${CMAKE_CURRENT_LIST_DIR}/gen_songs_core.cpp)
target_include_directories(gen_songs_core PUBLIC ${CMAKE_SOURCE_DIR})
quelb_host_tool(gen_songs ${CMAKE_CURRENT_LIST_DIR}/gen_songs.cpp)
target_link_libraries(gen_songs PRIVATE gen_songs_core)

set(song_names SONG1 SONG2 SONG3 SONG4 SONG5)
foreach(n 0 6 7 8 9 10 11)
  list(APPEND song_names SONG${n} SONG${n}B SONG${n}_AUT SONG${n}_AUTB)
endforeach()
quelb_generated_resources(gen_songs songs MUS mus "Composing songs" ${song_names})
