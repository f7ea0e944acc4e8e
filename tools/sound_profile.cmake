# The sound profile: compares two stretches of a raw capture of the program's output. The
# end-to-end play test runs it on what SDL's disk audio driver wrote.
add_library(sound_profile_core STATIC ${CMAKE_CURRENT_LIST_DIR}/sound_profile_core.cpp)
target_include_directories(sound_profile_core PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(sound_profile ${CMAKE_CURRENT_LIST_DIR}/sound_profile.cpp)
target_link_libraries(sound_profile PRIVATE sound_profile_core)
