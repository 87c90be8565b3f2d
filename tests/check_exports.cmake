# Checks what the built shared library shows a host: its dynamic symbol table
# must define exactly the 24 C functions, as code and under their plain
# names, and the library must run nothing of its own when it is loaded.
#
#   cmake -DLIBRARY=<libpictopak.so> -DNM=<nm> -DREADELF=<readelf>
#         [-DCHECK_CONSTRUCTORS=OFF] -P check_exports.cmake

foreach(var LIBRARY NM READELF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports.cmake needs -D${var}=...")
  endif()
endforeach()

set(expected_exports
  pictopak unpictopak
  ReadFace WriteFace
  GenFace UnGenFace
  CompAll UnCompAll
  Compress UnCompress AllWhite AllBlack Same PushGreys PopGreys
  RevPush BigPush BigPop
  BigClear BigAdd BigMul BigDiv
  BigRead BigWrite)
list(SORT expected_exports)

function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# ---- Dynamic symbols -------------------------------------------------------
run_tool(dynamic ${NM} -D --defined-only ${LIBRARY})
string(REPLACE "\n" ";" lines "${dynamic}")
set(exported)
set(problems)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "<address> <type> <name>", the name possibly followed by a version.
  if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    list(APPEND problems "unreadable line: ${line}")
    continue()
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(NOT type STREQUAL "T")
    list(APPEND problems "${name} has type ${type}, but only functions (T) may be exported")
  endif()
  if(name MATCHES "^_Z")
    list(APPEND problems "${name} is a mangled C++ name")
  endif()
  list(APPEND exported "${name}")
endforeach()
list(SORT exported)

set(extra ${exported})
list(REMOVE_ITEM extra ${expected_exports})
set(missing ${expected_exports})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
foreach(name IN LISTS extra)
  list(APPEND problems "unexpected export: ${name}")
endforeach()
foreach(name IN LISTS missing)
  list(APPEND problems "missing export: ${name}")
endforeach()

# ---- Nothing runs at load --------------------------------------------------
# A C++ object with a dynamic initialiser gets a _GLOBAL__sub_I_ function
# (g++) or __cxx_global_var_init (clang++), and an entry in .init_array. The
# toolchain's own start files put one entry there (frame_dummy) in every
# shared library, so more than one pointer means code of ours runs at load.
if(NOT DEFINED CHECK_CONSTRUCTORS OR CHECK_CONSTRUCTORS)
  run_tool(all_symbols ${NM} ${LIBRARY})
  string(REGEX MATCHALL "[^\n ]*(_GLOBAL__sub_I|_GLOBAL__I_|__cxx_global_var_init)[^\n]*"
         initialisers "${all_symbols}")
  foreach(name IN LISTS initialisers)
    list(APPEND problems "global constructor: ${name}")
  endforeach()

  run_tool(sections ${READELF} -S -W ${LIBRARY})
  if(sections MATCHES "\\.init_array +[A-Z_]+ +[0-9a-fA-F]+ +[0-9a-fA-F]+ +([0-9a-fA-F]+) +([0-9a-fA-F]+)")
    math(EXPR size "0x${CMAKE_MATCH_1}")
    math(EXPR entry "0x${CMAKE_MATCH_2}")
    if(entry GREATER 0 AND size GREATER entry)
      math(EXPR entries "${size} / ${entry}")
      list(APPEND problems ".init_array holds ${entries} entries, but only the toolchain's one may be there")
    endif()
  endif()
endif()

list(LENGTH exported count)
if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "${LIBRARY} exports ${count} symbols:\n  ${report}")
endif()
if(NOT DEFINED CHECK_CONSTRUCTORS OR CHECK_CONSTRUCTORS)
  message(STATUS "${LIBRARY}: exactly the ${count} expected functions, no global constructors")
else()
  message(STATUS "${LIBRARY}: exactly the ${count} expected functions")
endif()
