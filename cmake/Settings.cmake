# Flags every target of ours carries. -ffp-contract=off keeps weights and forecasts
# bit-identical whether or not the compiler would fuse multiply-adds.
add_library(brimwell_settings INTERFACE)
target_compile_options(brimwell_settings INTERFACE -Wall -Wextra -ffp-contract=off)
target_include_directories(brimwell_settings INTERFACE ${PROJECT_SOURCE_DIR}/Sources)

# brimwell_library(Name [PUBLIC deps...]): a static library from the folder's sources.
function(brimwell_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC brimwell_settings ${ARGN})
endfunction()
