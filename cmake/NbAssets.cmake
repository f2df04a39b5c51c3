# The staged assets folder, build/bin/assets: the files of assets/ copied as
# they are, plus the files the build generates (fonts, art, sounds, packed
# animations). The engine looks for "assets" beside the program first, so the
# game, the tools and the tests all find one folder.

set(NB_ASSET_STAGE ${CMAKE_BINARY_DIR}/bin/assets)
# Made now, not by the first command that writes into it: the commands run
# inside it, and a Makefile enters that folder before any rule would make it.
file(MAKE_DIRECTORY ${NB_ASSET_STAGE})

# Files and folders of assets/ that hold only the sources of generated files
# (SVG art, sound descriptions, animation frames, the string list): they are
# never staged as they are.
set(NB_ASSET_SOURCE_ONLY art sounds animsrc strings.txt)

# nb_generated_asset(NAME OUTPUTS rel... COMMAND ... [COMMAND ...] DEPENDS ...)
# Generates files under the staged folder. OUTPUTS are paths relative to it;
# the commands run in the staged folder. NAME names the target (asset_NAME),
# which the `assets` target collects.
function(nb_generated_asset name)
  cmake_parse_arguments(ARG "" "" "OUTPUTS;DEPENDS;COMMAND" ${ARGN})
  set(outputs)
  foreach(rel IN LISTS ARG_OUTPUTS)
    list(APPEND outputs ${NB_ASSET_STAGE}/${rel})
    # The folders the commands write into exist before any of them runs.
    get_filename_component(dir ${NB_ASSET_STAGE}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
  endforeach()
  # cmake_parse_arguments merged every COMMAND into one list: split them again.
  set(commands)
  set(in_command FALSE)
  foreach(arg IN LISTS ARGN)
    if(arg STREQUAL "COMMAND")
      set(in_command TRUE)
      list(APPEND commands COMMAND)
    elseif(arg STREQUAL "OUTPUTS" OR arg STREQUAL "DEPENDS")
      set(in_command FALSE)
    elseif(in_command)
      list(APPEND commands "${arg}")
    endif()
  endforeach()
  if(NOT commands)
    message(FATAL_ERROR "nb_generated_asset(${name}): no COMMAND")
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NB_ASSET_STAGE}
    ${commands}
    DEPENDS ${ARG_DEPENDS}
    WORKING_DIRECTORY ${NB_ASSET_STAGE}
    VERBATIM)
  add_custom_target(asset_${name} DEPENDS ${outputs})
  set_property(GLOBAL APPEND PROPERTY NB_ASSET_TARGETS asset_${name})
endfunction()

# nb_stage_source_assets(): copies every file of assets/ (but the source-only
# folders) into the staged folder, each only when it changed.
function(nb_stage_source_assets)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
  set(outputs)
  foreach(rel IN LISTS files)
    string(REGEX MATCH "^[^/]+" top "${rel}")
    if(top IN_LIST NB_ASSET_SOURCE_ONLY)
      continue()
    endif()
    add_custom_command(OUTPUT ${NB_ASSET_STAGE}/${rel}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/assets/${rel} ${NB_ASSET_STAGE}/${rel}
      DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel}
      VERBATIM)
    list(APPEND outputs ${NB_ASSET_STAGE}/${rel})
  endforeach()
  add_custom_target(asset_sources DEPENDS ${outputs})
  set_property(GLOBAL APPEND PROPERTY NB_ASSET_TARGETS asset_sources)
endfunction()

# nb_assets_target(): the `assets` target (built by default) over everything
# staged. Called once, after every folder has added its generated files.
function(nb_assets_target)
  get_property(targets GLOBAL PROPERTY NB_ASSET_TARGETS)
  add_custom_target(assets ALL DEPENDS ${targets})
endfunction()
