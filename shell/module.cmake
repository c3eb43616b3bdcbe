# libkestrine.so: the module, linked once every area has defined its targets. Only the six
# exports and _g_SysInfo are visible (version script); everything else stays inside.
if(NOT KX_GUI)
  return()
endif()

add_library(kestrine SHARED ${CMAKE_CURRENT_LIST_DIR}/kestrine.cpp)
set_target_properties(kestrine PROPERTIES OUTPUT_NAME kestrine AUTOMOC ON)
target_link_libraries(kestrine PRIVATE kx_factoring kx_shell_gui kx_framework kx_shell)
target_link_options(kestrine PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/kestrine.map -Wl,--no-undefined)
set_target_properties(kestrine PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kestrine.map)
