# Precompiled headers. Parsing the Qt, standard-library and GoogleTest headers costs a few seconds
# per source file, more than most of our files cost to compile themselves; each set below is
# compiled once per build tree and reused by every target of its kind (see docs/performance.md).
# Only system headers go in: a project header in a set would rebuild everything on each edit.
# GCC's precompiled headers are large (over 100 MB): mapping one costs a library file about what it
# saves, so with GCC only the test programs, whose files all parse GoogleTest too, use them.
option(JVR_PCH "Precompile the Qt, standard-library and GoogleTest headers" ON)

set(JVR_PCH_CORE_HEADERS
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>
  <algorithm> <array> <cmath> <cstdint> <functional> <limits> <map> <memory> <optional> <string>
  <utility> <vector>)
set(JVR_PCH_WIDGET_HEADERS <QApplication> <QCheckBox> <QComboBox> <QLabel> <QLineEdit> <QPushButton>
  <QWidget>)
set(JVR_PCH_TEST_HEADERS <gtest/gtest.h>)

# A header set is compiled by an object library of its own, with exactly the usage requirements
# (definitions, options) of what it includes: a target reusing it must compile with the same
# flags, and may only add definitions the headers never read.
function(jvr_pch_owner name)
  cmake_parse_arguments(ARG "" "" "LINKS;HEADERS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the precompiled header ${name} for the targets that reuse it.\n")
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# Every target of the tree, in every folder.
function(jvr_targets_under dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    jvr_targets_under(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives every C++ target that uses Qt the header set that matches what it links. Call once, after
# every target exists.
function(jvr_precompile_headers)
  if(NOT JVR_PCH)
    return()
  endif()
  jvr_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR target MATCHES "^pch_")
      continue()
    endif()
    # What reaches the compile: what the target links and what those pass on.
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    jvr_links_reached(reached ${links})
    if(NOT Qt6::Core IN_LIST reached)
      continue()
    endif()
    set(owner pch_core)
    set(links Qt6::Core)
    set(headers ${JVR_PCH_CORE_HEADERS})
    if(Qt6::Widgets IN_LIST reached)
      set(owner pch_widgets)
      set(links Qt6::Widgets)
      list(APPEND headers ${JVR_PCH_WIDGET_HEADERS})
    endif()
    if(GTest::gtest IN_LIST reached)
      string(APPEND owner _tests)
      list(APPEND links GTest::gtest)
      list(APPEND headers ${JVR_PCH_TEST_HEADERS})
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      continue()
    endif()
    if(NOT TARGET ${owner})
      jvr_pch_owner(${owner} LINKS ${links} HEADERS ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
endfunction()
