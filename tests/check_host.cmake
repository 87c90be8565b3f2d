# Runs the C host on a face text and checks what it prints: the packed text,
# an empty line, and the picture as 48 lines of '#' and '.', which must be the
# picture of the face text itself. The host checks its own round trip and
# exits non-zero when it fails.
#
#   cmake "-DHOST=<host>;<its options>" -DFACE=<face.txt> -P check_host.cmake

foreach(var HOST FACE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_host.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${HOST} ${FACE}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host exited with ${rc}:\n${errors}")
endif()

# The expected picture, straight from the hexadecimal groups of the face.
file(READ ${FACE} face)
string(REGEX MATCHALL "0x[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]" groups "${face}")
list(LENGTH groups group_count)
if(NOT group_count EQUAL 144)
  message(FATAL_ERROR "${FACE}: expected 144 groups of four digits, found ${group_count}")
endif()
set(nibbles "...." "...#" "..#." "..##" ".#.." ".#.#" ".##." ".###"
            "#..." "#..#" "#.#." "#.##" "##.." "##.#" "###." "####")
set(expected_art "")
set(column 0)
foreach(group IN LISTS groups)
  string(SUBSTRING "${group}" 2 4 digits)
  string(TOUPPER "${digits}" digits)
  foreach(i RANGE 3)
    string(SUBSTRING "${digits}" ${i} 1 digit)
    string(FIND "0123456789ABCDEF" "${digit}" value)
    list(GET nibbles ${value} pixels)
    string(APPEND expected_art "${pixels}")
  endforeach()
  math(EXPR column "${column} + 1")
  if(column EQUAL 3)
    string(APPEND expected_art "\n")
    set(column 0)
  endif()
endforeach()

# Packed text: lines that start with a blank, then one empty line.
string(FIND "${output}" "\n\n" gap)
if(gap LESS 0)
  message(FATAL_ERROR "no empty line after the packed text:\n${output}")
endif()
string(SUBSTRING "${output}" 0 ${gap} packed)
math(EXPR art_start "${gap} + 2")
string(SUBSTRING "${output}" ${art_start} -1 art)
if(NOT packed MATCHES "^ [!-~]+(\n [!-~]+)*$")
  message(FATAL_ERROR "not a packed text:\n${packed}")
endif()
string(REGEX REPLACE "[^!-~]" "" packed_digits "${packed}")
string(LENGTH "${packed_digits}" digit_count)
if(digit_count GREATER 608)
  message(FATAL_ERROR "packed text of ${digit_count} digits, more than 608")
endif()
if(NOT art STREQUAL expected_art)
  message(FATAL_ERROR "the picture printed differs from ${FACE}:\n${art}")
endif()
message(STATUS "packed in ${digit_count} digits; picture unchanged")
