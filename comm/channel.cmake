# kx_comm — the host transaction channel (TNVCom) and the call wrappers. No Qt.
add_library(kx_comm STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tnvcom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdkcall.cpp
)
target_include_directories(kx_comm PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/formats
  ${PROJECT_SOURCE_DIR}/platform/com/include)
target_link_libraries(kx_comm PUBLIC nvplatform_headers kx_formats PRIVATE ${CMAKE_DL_LIBS})
