# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The levels of docs/architecture.md, made by the build: one static library per unit of the
# level table, each compiled against a folder of its own that holds only the headers of the
# units its row allows (and its own), so a forbidden #include "folder/…" does not compile.
#
# A folder's modules whose .cpp or .h includes a Qt header (<Q…>) form its "folder:gui" unit,
# the others its core unit, so a new module lands in the right library without touching any
# build file. scripts/check-includes.sh reads the same table and adds the folder rule.

set(TINTAVO_LEVEL_TABLE ${CMAKE_SOURCE_DIR}/docs/architecture.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TINTAVO_LEVEL_TABLE})

# The library of a unit: platform/gr32 -> tintavo_gr32, shell:gui -> tintavo_shell_gui.
function(tintavo_unit_target unit out)
  string(REPLACE "platform/gr32" "gr32" name "${unit}")
  string(REPLACE ":" "_" name "${name}")
  set(${out} tintavo_${name} PARENT_SCOPE)
endfunction()

# TRUE in ${out} when the module of a .cpp or .h (its stem, both files) includes Qt.
function(tintavo_is_qt_module file out)
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(folder ${file} DIRECTORY)
  set(qt FALSE)
  foreach(f ${folder}/${stem}.cpp ${folder}/${stem}.h)
    if(EXISTS ${f})
      file(STRINGS ${f} qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
      if(qt_lines)
        set(qt TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${qt} PARENT_SCOPE)
endfunction()

# Reads the level table: TINTAVO_UNITS, and TINTAVO_USES_<target> for each unit's row.
function(tintavo_read_levels)
  file(STRINGS ${TINTAVO_LEVEL_TABLE} rows ENCODING UTF-8 REGEX "^\\| *[0-9]+ *\\| *`[^`]+` *\\|")
  set(units "")
  foreach(row ${rows})
    string(REGEX MATCH "^\\| *[0-9]+ *\\| *`([^`]+)` *\\|(.*)\\|" _ "${row}")
    set(unit ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "`[^`]+`" uses "${CMAKE_MATCH_2}")
    string(REPLACE "`" "" uses "${uses}")
    list(APPEND units ${unit})
    tintavo_unit_target(${unit} t)
    set(TINTAVO_USES_${t} ${uses} PARENT_SCOPE)
  endforeach()
  if(NOT units)
    message(FATAL_ERROR "No level table in ${TINTAVO_LEVEL_TABLE}")
  endif()
  set(TINTAVO_UNITS ${units} PARENT_SCOPE)
endfunction()

# Sorts the sources and headers of the folder units into TINTAVO_SOURCES_<target> and
# TINTAVO_HEADERS_<target> (headers as paths relative to the source root).
function(tintavo_sort_modules)
  foreach(folder platform/gr32 platform formats engine document shell dialogs)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
         ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(f ${files})
      tintavo_is_qt_module(${f} qt)
      # The one Qt adapter of the pictures belongs with the other Qt parts of platform/.
      string(REPLACE "platform/gr32" "platform" gui_folder ${folder})
      if(qt)
        set(unit ${gui_folder}:gui)
      else()
        set(unit ${folder})
      endif()
      tintavo_unit_target(${unit} t)
      if(f MATCHES "\\.cpp$")
        list(APPEND sources_${t} ${f})
        set(TINTAVO_SOURCES_${t} ${sources_${t}} PARENT_SCOPE)
      else()
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
        list(APPEND headers_${t} ${rel})
        set(TINTAVO_HEADERS_${t} ${headers_${t}} PARENT_SCOPE)
      endif()
    endforeach()
  endforeach()
  # The programs' own headers.
  foreach(folder cli fuzz)
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    set(TINTAVO_HEADERS_tintavo_${folder} ${files} PARENT_SCOPE)
  endforeach()
  # The optimisation method's libraries are included as "spsolver/spsolver.h".
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/extlib
       ${CMAKE_SOURCE_DIR}/extlib/*.h)
  set(TINTAVO_HEADERS_tintavo_extlib ${files} PARENT_SCOPE)
endfunction()

# The header folder a unit compiles against: links to its own headers and to those of the
# units its row allows, and of the units those allow in turn (their headers include them).
# Made anew at every configuration, so a header gone is gone here too.
function(tintavo_make_view target)
  set(view ${CMAKE_BINARY_DIR}/levels/${target})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  set(units ${target})
  set(todo ${TINTAVO_USES_${target}})
  while(todo)
    list(POP_FRONT todo u)
    tintavo_unit_target(${u} t)
    if(NOT t IN_LIST units)
      list(APPEND units ${t})
      list(APPEND todo ${TINTAVO_USES_${t}})
    endif()
  endwhile()
  foreach(t ${units})
    foreach(rel ${TINTAVO_HEADERS_${t}})
      if(t STREQUAL "tintavo_extlib")
        set(real ${CMAKE_SOURCE_DIR}/extlib/${rel})
      else()
        set(real ${CMAKE_SOURCE_DIR}/${rel})
      endif()
      get_filename_component(dir ${view}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${real} ${view}/${rel} SYMBOLIC)
    endforeach()
  endforeach()
  set(TINTAVO_VIEW_${target} ${view} PARENT_SCOPE)
endfunction()

# Compiles a target against the header folder of a unit (by default the unit the target is
# the library of) and links the units its row allows (extlib: the block cache; the two
# solver libraries are loaded at run time, never linked).
function(tintavo_unit_links target)
  if(ARGC GREATER 1)
    tintavo_unit_target(${ARGV1} unit_target)
  else()
    set(unit_target ${target})
  endif()
  tintavo_make_view(${unit_target})
  target_include_directories(${target} PRIVATE ${TINTAVO_VIEW_${unit_target}})
  foreach(u ${TINTAVO_USES_${unit_target}})
    tintavo_unit_target(${u} t)
    if(t STREQUAL "tintavo_extlib")
      target_link_libraries(${target} PRIVATE blockcache)
    elseif(TARGET ${t})
      target_link_libraries(${target} PUBLIC ${t})
    endif()
  endforeach()
endfunction()

# A folder unit's library; INTERFACE when the unit has headers only.
function(tintavo_add_unit unit)
  tintavo_unit_target(${unit} t)
  if(TINTAVO_SOURCES_${t})
    add_library(${t} STATIC ${TINTAVO_SOURCES_${t}})
    tintavo_unit_links(${t})
  else()
    add_library(${t} INTERFACE)
    foreach(u ${TINTAVO_USES_${t}})
      tintavo_unit_target(${u} d)
      if(TARGET ${d})
        target_link_libraries(${t} INTERFACE ${d})
      endif()
    endforeach()
  endif()
endfunction()

# Stops the configuration when a unit meant to be Qt-free gained a Qt module.
function(tintavo_require_no_gui folder)
  tintavo_unit_target(${folder}:gui t)
  if(TINTAVO_SOURCES_${t} OR TINTAVO_HEADERS_${t})
    message(FATAL_ERROR "Qt modules in a Qt-free level: ${TINTAVO_SOURCES_${t}} ${TINTAVO_HEADERS_${t}}")
  endif()
endfunction()
