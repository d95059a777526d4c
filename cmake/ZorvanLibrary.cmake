include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# zorvan_library(NAME DIR...): a static library over every .cpp below the given folders.
# A layer with no sources yet still builds (from an empty unit), so layers can grow freely.
function(zorvan_library name)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# zorvan_layer(LAYER): the library zorvan_LAYER of a layer of cmake/layers.cmake, linked to the
# libraries of the layers it uses.
function(zorvan_layer layer)
  zorvan_library(zorvan_${layer} ${ZORVAN_LAYER_${layer}})
  foreach(used IN LISTS ZORVAN_USES_${layer})
    target_link_libraries(zorvan_${layer} PUBLIC zorvan_${used})
  endforeach()
endfunction()
