# Shared build helpers.

# One static library per source folder: every .cpp below it (app/main.cpp excepted), linked to
# the folder libraries it calls: quelb_folder_library(dir [DEPENDS q_other...]).
function(quelb_folder_library dir)
  cmake_parse_arguments(F "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/app/main.cpp)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(q_${dir} STATIC ${srcs})
  target_include_directories(q_${dir} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(q_${dir} PUBLIC ${F_DEPENDS} OpenMP::OpenMP_CXX Threads::Threads)
  # What the include check lets this folder include: itself and the folder libraries it links.
  set(allowed ${dir})
  foreach(d IN LISTS F_DEPENDS)
    if(d MATCHES "^q_(.*)$")
      list(APPEND allowed ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN allowed "," allowed)
  set_property(GLOBAL APPEND PROPERTY QUELB_FOLDER_RULES "${dir}:${allowed}")
endfunction()

# Fails the build when a folder library includes a folder it does not link (so includes run
# one way, bottom to top), or when a file outside platform/ includes an SDL header.
function(quelb_check_includes)
  set(stamp ${CMAKE_BINARY_DIR}/include_check.stamp)
  get_property(rules GLOBAL PROPERTY QUELB_FOLDER_RULES)
  list(JOIN rules "|" rules_arg)
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/*.h ${CMAKE_SOURCE_DIR}/*.c)
  list(FILTER checked EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/build[^/]*/")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} -DROOT=${CMAKE_SOURCE_DIR} "-DRULES=${rules_arg}"
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake ${checked}
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes between folders"
    VERBATIM)
  add_custom_target(include_check ALL DEPENDS ${stamp})
endfunction()

# quelb_add_resource(NAME TYPE FILE [DEPENDS target...]): embed FILE as resource NAME of TYPE.
# FILE may be a build output; DEPENDS names the targets that make it.
function(quelb_add_resource name type file)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUELB_RESOURCES "${name}|${type}|${file}")
  set_property(GLOBAL APPEND PROPERTY QUELB_RESOURCE_FILES "${file}")
  if(R_DEPENDS)
    set_property(GLOBAL APPEND PROPERTY QUELB_RESOURCE_DEPENDS ${R_DEPENDS})
  endif()
endfunction()

# Writes the resource list, runs the embedding tool on it and builds q_resources.
function(quelb_finish_resources)
  get_property(entries GLOBAL PROPERTY QUELB_RESOURCES)
  get_property(files GLOBAL PROPERTY QUELB_RESOURCE_FILES)
  get_property(deps GLOBAL PROPERTY QUELB_RESOURCE_DEPENDS)
  set(list_file ${CMAKE_BINARY_DIR}/resources/resource_list.txt)
  set(text "")
  foreach(e IN LISTS entries)
    string(REPLACE "|" " " line "${e}")
    string(APPEND text "${line}\n")
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/resources)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${text}")
  set(out ${CMAKE_BINARY_DIR}/resources/resource_table.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND embed_resources ${list_file} ${out}
    DEPENDS embed_resources ${list_file} ${files} ${deps}
    COMMENT "Embedding resources")
  add_library(q_resources STATIC ${out})
  target_include_directories(q_resources PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# quelb_host_tool(name sources...): a generator that runs at build time.
function(quelb_host_tool name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX Threads::Threads)
endfunction()
