# One static library per source folder: every .cpp of the folder belongs to it, so a new
# file needs no edit here. Usage: jvr_library(<folder-name> DEPS <targets...>)
function(jvr_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(jvr_${name} STATIC ${sources})
    target_include_directories(jvr_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(jvr_${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose code has not been written yet still gives its dependants a target.
    add_library(jvr_${name} INTERFACE)
    target_include_directories(jvr_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(jvr_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per test folder, every .cpp in it included.
function(jvr_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${name} ${sources})
  target_link_libraries(tests_${name} PRIVATE ${ARG_DEPS} jvr_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(tests_${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()
