# Checks that every #include in src/ points down the layers of the library
# or stays in its own folder: a folder may use only folders of a lower
# layer, never one of its own layer or above.
#
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
#
# The layers, bottom first:
#   0 core      the shared state of the picture, the failure exit, row bits
#   1 bignum    the big number and its text
#   1 predict   the prediction transform
#   1 facetext  the hexadecimal face text
#   2 symbols   the models, the symbol stack, coding symbols into the number
#   3 blocks    the quadtree block coder and whole-face coding
#   4 api       the entry points and the exported C shell
set(layer_core 0)
set(layer_bignum 1)
set(layer_predict 1)
set(layer_facetext 1)
set(layer_symbols 2)
set(layer_blocks 3)
set(layer_api 4)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp")
set(failures "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" from "${source}")
  if(NOT DEFINED layer_${from})
    string(APPEND failures "  ${source}: folder ${from} is in no layer\n")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
    if(NOT target MATCHES "/")
      continue()  # the public header
    endif()
    string(REGEX MATCH "^[^/]+" to "${target}")
    if(to STREQUAL from)
      continue()
    endif()
    if(NOT DEFINED layer_${to})
      string(APPEND failures "  ${source}: includes ${target}, in no layer\n")
    elseif(NOT layer_${to} LESS layer_${from})
      string(APPEND failures
             "  ${source}: includes ${target} (layer ${layer_${to}}) from layer ${layer_${from}}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes that do not point down the layers:\n${failures}")
endif()
list(LENGTH sources count)
message(STATUS "all includes of ${count} files point down the layers")
