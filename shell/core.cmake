# kx_hostctx — the host context binding (no Qt), the bottom of the module: the crypto services,
# the channel and the parameter store read host values through it.
add_library(kx_hostctx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hostcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostcontext.h)
target_include_directories(kx_hostctx PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/formats)
target_link_libraries(kx_hostctx PUBLIC kx_formats nvplatform_headers ${CMAKE_DL_LIBS})

# kx_shell — the shell's core (no Qt): the host context facade, the plug-in registry, the base
# library context, the host services, the menu and the module's service references, over the
# catalogue, the crypto services, the channel and the parameter store.
add_library(kx_shell STATIC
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
target_link_libraries(kx_shell PUBLIC kx_hostctx kx_catalogue kx_crypt kx_comm kx_params)

# kx_shell_gui (Qt Widgets) — the windows' side of the shell: the open-window set, the command
# table and dispatch, the hand-over to the host, start-up and shutdown.
if(KX_GUI)
  add_library(kx_shell_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/commanddispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commandtable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/openwindows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowhandover.cpp
  )
  target_link_libraries(kx_shell_gui PUBLIC kx_shell kx_framework nvcomponents Qt6::Widgets)
endif()
