# Base windows of the factoring windows (Qt).
if(TARGET kx_framework)
  add_library(kx_fwindows STATIC
    tbaseiffrm.cpp
    tbaseiffrm.h
    tbaseexportiffrm.h
    tbaseimportiffrm.h
  )
  set_target_properties(kx_fwindows PROPERTIES AUTOMOC ON)
  target_link_libraries(kx_fwindows PUBLIC kx_fservices kx_framework)
endif()
