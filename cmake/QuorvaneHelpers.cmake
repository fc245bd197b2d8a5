# quorvane_layer(<name> SOURCES ... DEPENDS ...): the static library of one layer.
function(quorvane_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(quorvane_${name} STATIC ${ARG_SOURCES})
  target_include_directories(quorvane_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(quorvane_${name} PRIVATE -Wall -Wextra)
  target_link_libraries(quorvane_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# quorvane_test(<name> SOURCES ... DEPENDS ... [ENVIRONMENT k=v ...] [TIMEOUT s]):
# one QtTest executable registered with CTest. Tests run with the source tree's
# test data in QUORVANE_TEST_DATA and the offscreen platform.
function(quorvane_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_DEPENDS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUORVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;${ARG_ENVIRONMENT}")
endfunction()
