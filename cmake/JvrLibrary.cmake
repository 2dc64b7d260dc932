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

# One GoogleTest executable per test folder, every .cpp in it included; its main comes from the
# test support.
function(jvr_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${name} ${sources})
  target_link_libraries(tests_${name} PRIVATE ${ARG_DEPS} jvr_testsupport GTest::gtest GTest::gmock)
  # GoogleTest's EXPECT macros under a bare if read as a dangling else to the compiler.
  # A fixture in an anonymous namespace is the base of the tests that GoogleTest declares outside
  # it; GCC says so for every source but the first of a combined batch. GCC 12 also takes a
  # std::optional emplaced in a fixture's member initialiser for one read uninitialised, as the
  # inlining of whichever sources share its batch allows (a known false alarm of that release).
  target_compile_options(tests_${name} PRIVATE -Wno-dangling-else
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage -Wno-maybe-uninitialized>)
  gtest_discover_tests(tests_${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()

# Only the window layers may reach Qt's widgets: every other jvr_ library must not link
# Qt6::Widgets or Qt6::Gui, directly or through a library it links. Call once all libraries exist.
set(JVR_WIDGET_LIBRARIES jvr_app jvr_workspace jvr_controls)

# The targets reached from the ones given, each followed through what it passes on to its users.
function(jvr_links_reached out)
  set(seen "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(jvr_check_core_only)
  get_property(dirs DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      if(NOT target MATCHES "^jvr_" OR target IN_LIST JVR_WIDGET_LIBRARIES)
        continue()
      endif()
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "LIBRARY")
        continue()
      endif()
      jvr_links_reached(reached ${target})
      foreach(widgets Qt6::Widgets Qt6::Gui)
        if(widgets IN_LIST reached)
          message(FATAL_ERROR "${target} links ${widgets}; only ${JVR_WIDGET_LIBRARIES} may use widgets")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Turns on Qt's meta-object compiler (AUTOMOC) for the targets that need it: those with a source,
# or a header of a source's name, that declares Q_OBJECT, Q_GADGET or Q_NAMESPACE. A target with
# AUTOMOC gets a generation step, and an object file, that its compiles wait for, and which by
# default waits for every library the target links to be built: on every target that chained the
# whole build library by library. Nothing here generates a header another target reads, so no
# generation step waits for the target's libraries. Call once, after every target exists.
function(jvr_moc_where_needed)
  jvr_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND files ${path})
      if(path MATCHES "\\.cpp$")
        string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
        list(APPEND files ${header})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(file ${files})
      if(EXISTS ${file})
        file(STRINGS ${file} declared REGEX "Q_(OBJECT|GADGET|NAMESPACE)")
        if(declared)
          set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOGEN_ORIGIN_DEPENDS OFF)
          break()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
