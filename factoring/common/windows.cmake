# Base windows of the factoring windows (Qt).
if(TARGET kx_framework)
  add_library(kx_factoring_common STATIC
    tbaseiffrm.cpp
    resultlist.cpp
    factoraccounts.cpp
    tbaseiffrm.h
    tbaseexportiffrm.h
    tbaseimportiffrm.h
    tbasequeryfrm.cpp
    tbasequeryfrm.h
    tbaseequeryfrm.h
    tbaseiqueryfrm.h
    pageview.cpp
    pageview.h
  )
  set_target_properties(kx_factoring_common PROPERTIES AUTOMOC ON)
  target_link_libraries(kx_factoring_common PUBLIC kx_fservices kx_framework)
endif()
