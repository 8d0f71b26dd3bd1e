# Checks an assembled system image: exactly 16,384 bytes, every fixed entry
# at its address (from pasmo's symbol file) and the instructions the emulator
# relies on in place. On failure the image is deleted so the build stops.
#   cmake -DIMAGE=file.bin -DSYMBOLS=file.sym -P check_system.cmake

set(fixed
  rst_cold=0000 prog_reset=0033 irq_entry=0038 nmi_entry=0066
  syscall_table=0070 key_wait=02A7 key_got=02EE
  tape_end_jump=1DFF tape_end_byte=1FAF tape_leader=3A81
  tape_write_byte=3AA9 tape_write_ret=3ACF tape_sync=3AF3 tape_sync_ret=3B47
  tape_read_byte=3B48 tape_read_ret=3B8D)
# BASIC's entry points, checked when BASIC defines them.
set(optional BASIC_COLD=1000 BASIC_WARM=1003 BASIC_BREAK=1006)
# Opcodes: JP at the patched jump and in every system call entry, RET where
# the tape traps return.
set(opcodes 1DFF=c3 3ACF=c9 3B47=c9 3B8D=c9)
foreach(i RANGE 0 19)
  math(EXPR address "0x70 + 3 * ${i}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" address "${address}")
  list(APPEND opcodes "${address}=c3")
endforeach()

set(errors "")
file(SIZE "${IMAGE}" size)
if(NOT size EQUAL 16384)
  list(APPEND errors "image is ${size} bytes, not 16384")
endif()

file(STRINGS "${SYMBOLS}" lines)
function(symbol_value name out)
  set(value "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^${name}[ \t]+EQU[ \t]+0*([0-9A-Fa-f]+)H$")
      set(value "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(check_entry entry required)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 want)
  symbol_value(${name} got)
  if(got STREQUAL "")
    if(required)
      set(errors ${errors} "symbol ${name} missing" PARENT_SCOPE)
    endif()
    return()
  endif()
  math(EXPR got_n "0x${got}")
  math(EXPR want_n "0x${want}")
  if(NOT got_n EQUAL want_n)
    set(errors ${errors} "${name} is at ${got}h, must be at ${want}h" PARENT_SCOPE)
  endif()
endfunction()

foreach(entry IN LISTS fixed)
  check_entry(${entry} TRUE)
endforeach()
foreach(entry IN LISTS optional)
  check_entry(${entry} FALSE)
endforeach()

if(size EQUAL 16384)
  foreach(entry IN LISTS opcodes)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 address)
    list(GET pair 1 want)
    math(EXPR offset "0x${address}")
    file(READ "${IMAGE}" byte OFFSET ${offset} LIMIT 1 HEX)
    if(NOT byte STREQUAL want)
      list(APPEND errors "byte at ${address}h is ${byte}, must be ${want}")
    endif()
  endforeach()
endif()

if(errors)
  file(REMOVE "${IMAGE}")
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "System ROM check failed for ${IMAGE}:\n  ${text}")
endif()
