# The mix report: renders songs and sound effects through the engine offline and prints
# their loudness, spectrum, stereo and key. Run by hand: build/tools/mix_report
add_library(mix_report_core STATIC ${CMAKE_CURRENT_LIST_DIR}/mix_report_core.cpp)
target_include_directories(mix_report_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mix_report_core PUBLIC q_audio gen_songs_core)
add_executable(mix_report ${CMAKE_CURRENT_LIST_DIR}/mix_report.cpp)
target_link_libraries(mix_report PRIVATE mix_report_core)
