# The soundtrack: song images and automation records, composed at build time.
quelb_host_tool(gen_songs ${CMAKE_CURRENT_LIST_DIR}/gen_songs.cpp ${CMAKE_CURRENT_LIST_DIR}/gen_songs_core.cpp)

set(songs_dir ${CMAKE_BINARY_DIR}/resources/songs)
set(song_names SONG1 SONG2 SONG3 SONG4 SONG5)
foreach(n 0 6 7 8 9 10 11)
  list(APPEND song_names SONG${n} SONG${n}B SONG${n}_AUT SONG${n}_AUTB)
endforeach()
set(song_files "")
foreach(name ${song_names})
  list(APPEND song_files ${songs_dir}/${name}.mus)
endforeach()

add_custom_command(OUTPUT ${song_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${songs_dir}
  COMMAND gen_songs ${songs_dir}
  DEPENDS gen_songs
  COMMENT "Composing songs")
add_custom_target(songs_data DEPENDS ${song_files})

foreach(name ${song_names})
  quelb_add_resource(${name} MUS ${songs_dir}/${name}.mus DEPENDS songs_data)
endforeach()
