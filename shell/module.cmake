# libkestrine.so: the module, linked once every area has defined its targets. Only the six
# exports and _g_SysInfo are visible (version script); everything else stays inside.
if(NOT KX_GUI OR NOT TARGET kx_shell_gui)
  return()
endif()

add_library(kestrine SHARED
  ${CMAKE_CURRENT_LIST_DIR}/kestrine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulecommands.cpp
)
set_target_properties(kestrine PROPERTIES OUTPUT_NAME kestrine AUTOMOC ON)
set(KX_MODULE_LIBS kx_shell_gui kx_shell)
foreach(lib kx_framework kx_catalogue kx_formats kx_comm kx_crypt kx_params
            kx_fservices kx_factoring_common kx_factoring_export kx_factoring_approval kx_factoring_query
            kx_factoring)
  if(TARGET ${lib})
    list(APPEND KX_MODULE_LIBS ${lib})
    string(TOUPPER ${lib} flag)
    target_compile_definitions(kestrine PRIVATE HAVE_${flag})
  endif()
endforeach()
target_link_libraries(kestrine PRIVATE ${KX_MODULE_LIBS})
target_link_options(kestrine PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/kestrine.map -Wl,--no-undefined)
set_target_properties(kestrine PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kestrine.map)
