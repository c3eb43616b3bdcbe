# kx_crypt: the cryptographic services over the crypto library (no Qt).
add_library(kx_crypt STATIC ${CMAKE_CURRENT_LIST_DIR}/tnvcrypt.cpp)
target_include_directories(kx_crypt PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kx_crypt PUBLIC kx_formats nvcrypt_headers ${CMAKE_DL_LIBS})
