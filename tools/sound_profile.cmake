# The sound profile: compares two stretches of a raw capture of the program's output. The
# end-to-end play test runs it on what SDL's disk audio driver wrote.
add_executable(sound_profile ${CMAKE_CURRENT_LIST_DIR}/sound_profile.cpp)
