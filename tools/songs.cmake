# The soundtrack: song images and automation records, composed at build time.
include(${CMAKE_CURRENT_LIST_DIR}/generated_resources.cmake)
quelb_host_tool(gen_songs ${CMAKE_CURRENT_LIST_DIR}/gen_songs.cpp ${CMAKE_CURRENT_LIST_DIR}/gen_songs_core.cpp)

set(song_names SONG1 SONG2 SONG3 SONG4 SONG5)
foreach(n 0 6 7 8 9 10 11)
  list(APPEND song_names SONG${n} SONG${n}B SONG${n}_AUT SONG${n}_AUTB)
endforeach()
quelb_generated_resources(gen_songs songs MUS mus "Composing songs" ${song_names})
