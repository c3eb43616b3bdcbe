# The window framework on Qt: TBaseTemplateFrm, TTemplateFrm, the control-table layout, the
# control-text translator, collect-and-check, and the module's form services.
if(NOT KX_GUI)
  return()
endif()
add_library(kx_framework STATIC
  ${CMAKE_CURRENT_LIST_DIR}/basetemplatefrm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basetemplatefrm.h
  ${CMAKE_CURRENT_LIST_DIR}/templatefrm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templatefrm.h
  ${CMAKE_CURRENT_LIST_DIR}/formlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formlayout.h
  ${CMAKE_CURRENT_LIST_DIR}/formtranslator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formtranslator.h
  ${CMAKE_CURRENT_LIST_DIR}/formrecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formrecord.h
  ${CMAKE_CURRENT_LIST_DIR}/formservices.h
  ${CMAKE_CURRENT_LIST_DIR}/moduleformservices.cpp)
set_target_properties(kx_framework PROPERTIES AUTOMOC ON)
target_include_directories(kx_framework PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kx_framework PUBLIC nvcomponents nvplatform_headers Qt6::Widgets kx_shell kx_catalogue)
