# The resource catalogue: messages, interface texts and the GB/Big5 conversion. No Qt. SQLite is
# reached through dlopen (TSqliteApi); only its header is needed at build time.
add_library(kx_catalogue STATIC
  ${CMAKE_CURRENT_LIST_DIR}/resourcecatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqliteapi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gbbig5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cataloguecontext.cpp)
target_include_directories(kx_catalogue PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(kx_catalogue PRIVATE ${SQLite3_INCLUDE_DIRS})
target_link_libraries(kx_catalogue PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)
