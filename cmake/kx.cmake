# Helpers shared by every area's CMakeLists.txt.

# kx_test(<name> SOURCES ... [LIBS ...] [GUI] [ENV K=V ...])
# One GoogleTest executable, registered with CTest as one test.
# GUI tests run offscreen and carry the label "gui"; the others carry "core" and are the
# ones the sanitizer build runs.
function(kx_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;ENV" ${ARGN})
  if(T_GUI AND NOT KX_GUI)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_GUI)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "NELVAR_COMMON_APPDATA=${KX_SHARE_DIR}" "KX_LIB_DIR=${CMAKE_BINARY_DIR}/lib"
          "KX_BIN_DIR=${CMAKE_BINARY_DIR}/bin" ${T_ENV})
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${name} PROPERTIES LABELS gui)
  else()
    set_tests_properties(${name} PROPERTIES LABELS core)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()

# kx_bench(<name> SOURCES ... [LIBS ...]) — a Google Benchmark program (not run by CTest).
function(kx_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KX_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE
    KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KX_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# kx_fuzz(<name> SOURCES ... [LIBS ...]) — a libFuzzer target; only in the fuzz build (clang).
function(kx_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KX_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# kx_library(<name> [QT] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library of the module, in its own folder. Every include is written from the
# source root ("formats/nvproperty.h"), so the root is the one include directory it adds.
# QT libraries run moc over their sources.
function(kx_library name)
  cmake_parse_arguments(L "QT" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  if(L_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()
