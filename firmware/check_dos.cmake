# Checks the assembled DOS image: exactly 4,096 bytes, the signature at its
# start, every entry of the jump table at its address (from pasmo's symbol
# file) and holding a JP. On failure the image is deleted so the build stops.
#   cmake -DIMAGE=dos.bin -DSYMBOLS=dos.sym -P check_dos.cmake

set(fixed dos_signature=E000 DOS_INIT=E008 DOS_DIR=E00B DOS_FIND=E00E DOS_LOAD=E011
  DOS_SAVE=E014 DOS_KILL=E017 DOS_ERRMSG=E01A DOS_READ=E01D DOS_WRITE=E020)

set(errors "")
file(SIZE "${IMAGE}" size)
if(NOT size EQUAL 4096)
  list(APPEND errors "image is ${size} bytes, not 4096")
endif()

file(STRINGS "${SYMBOLS}" lines)
foreach(entry IN LISTS fixed)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 want)
  set(got "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^${name}[ \t]+EQU[ \t]+0*([0-9A-Fa-f]+)H$")
      set(got "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(got STREQUAL "")
    list(APPEND errors "symbol ${name} missing")
    continue()
  endif()
  math(EXPR got_n "0x${got}")
  math(EXPR want_n "0x${want}")
  if(NOT got_n EQUAL want_n)
    list(APPEND errors "${name} is at ${got}h, must be at ${want}h")
  elseif(size EQUAL 4096 AND NOT name STREQUAL "dos_signature")
    math(EXPR offset "${want_n} - 0xE000")
    file(READ "${IMAGE}" byte OFFSET ${offset} LIMIT 1 HEX)
    if(NOT byte STREQUAL "c3")
      list(APPEND errors "byte at ${want}h is ${byte}, must be c3 (JP)")
    endif()
  endif()
endforeach()

if(size EQUAL 4096)
  file(READ "${IMAGE}" signature LIMIT 6 HEX)
  if(NOT signature STREQUAL "4b5658444f53")
    list(APPEND errors "the image does not start with KVXDOS")
  endif()
endif()

if(errors)
  file(REMOVE "${IMAGE}")
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "DOS ROM check failed for ${IMAGE}:\n  ${text}")
endif()
