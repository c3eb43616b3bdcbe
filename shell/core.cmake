# The shell's core (no Qt): host context binding, the host context facade, the plug-in registry,
# the base library context, the host services, the menu and the module's service references.
# kx_shell_gui (Qt Widgets) adds the windows: the open-window set, the command table, dispatch
# and start-up. The exports are linked into libkestrine.so by module.cmake.
add_library(kx_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hostcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostservices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menuconfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menutext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulecomhost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moduleservices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nvbaselib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nvprintlib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pluginmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sysinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/questionfallback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spreadsheetservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textcatalogue.cpp
)
target_include_directories(kx_shell PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/formats)
target_link_libraries(kx_shell PUBLIC kx_formats nvplatform_headers ${CMAKE_DL_LIBS})
if(TARGET kx_catalogue)
  target_link_libraries(kx_shell PUBLIC kx_catalogue)
  target_compile_definitions(kx_shell PUBLIC KX_HAVE_CATALOGUE)
endif()

# The areas after the shell (comm, params) define their targets later; link them once the whole
# tree is read.
function(kx_shell_link_later)
  foreach(pair "kx_crypt;KX_HAVE_CRYPT" "kx_comm;KX_HAVE_COMM" "kx_params;KX_HAVE_PARAMS")
    list(GET pair 0 lib)
    list(GET pair 1 flag)
    if(TARGET ${lib})
      target_link_libraries(kx_shell PUBLIC ${lib})
      target_compile_definitions(kx_shell PUBLIC ${flag})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kx_shell_link_later)

# The window part of the shell (Qt Widgets): open-window set, command table and dispatch, the
# hand-over to the host, start-up and shutdown.
if(KX_GUI AND TARGET nvcomponents)
  add_library(kx_shell_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/commanddispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commandtable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/openwindows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowhandover.cpp
  )
  target_link_libraries(kx_shell_gui PUBLIC kx_shell nvcomponents Qt6::Widgets)
endif()
