# The module's layers, lowest first, and the folders of each. A source of a
# layer may include headers of its own layer and of the layers below it, never
# of a layer above it nor of anything outside the module (sim/, tools/, tests/).
# Folders below a layer's folder belong to it unless they are a layer of their
# own (bbm/formats/ is not bbm's).
set(NANDALG_LAYERS base platform ecc frame nandapi bbm stdnand formats families schemes)
set(NANDALG_LAYER_base_DIRS base)
set(NANDALG_LAYER_platform_DIRS platform)
set(NANDALG_LAYER_ecc_DIRS ecc)
# include/ holds the default operations of the frame's algorithm classes; the
# two include each other, so they are one layer.
set(NANDALG_LAYER_frame_DIRS frame include)
set(NANDALG_LAYER_nandapi_DIRS nandapi)
set(NANDALG_LAYER_bbm_DIRS bbm)
set(NANDALG_LAYER_stdnand_DIRS stdnand)
set(NANDALG_LAYER_formats_DIRS bbm/formats)
set(NANDALG_LAYER_families_DIRS bbm/families)
set(NANDALG_LAYER_schemes_DIRS bbm/schemes)
set(NANDALG_OUTSIDE_DIRS sim tools tests bench)

# The layer of a folder relative to the source root (the folder itself or its
# nearest parent that is a layer's), or "" where none is.
function(nandalg_layer_of_dir dir out_var)
  while(NOT dir STREQUAL "" AND NOT dir STREQUAL ".")
    foreach(layer IN LISTS NANDALG_LAYERS)
      if(dir IN_LIST NANDALG_LAYER_${layer}_DIRS)
        set(${out_var} ${layer} PARENT_SCOPE)
        return()
      endif()
    endforeach()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out_var} "" PARENT_SCOPE)
endfunction()

# The sources of a layer, paths relative to root.
function(nandalg_layer_sources root layer out_var)
  set(found "")
  foreach(dir IN LISTS NANDALG_LAYER_${layer}_DIRS)
    if(CMAKE_SCRIPT_MODE_FILE)
      file(GLOB_RECURSE files RELATIVE ${root} ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
    else()
      file(GLOB_RECURSE files RELATIVE ${root} CONFIGURE_DEPENDS ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
    endif()
    foreach(file IN LISTS files)
      get_filename_component(file_dir "${file}" DIRECTORY)
      nandalg_layer_of_dir("${file_dir}" file_layer)
      if(file_layer STREQUAL layer)
        list(APPEND found ${file})
      endif()
    endforeach()
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
