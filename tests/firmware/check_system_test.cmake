# The build's guards on the system ROM catch real faults: a fixed entry moved,
# a short image, a region that runs into the next fixed address.
#   cmake -DSOURCE=<tree> -DIMAGE=<built .bin> -DSYMBOLS=<built .sym>
#         -DPASMO=<pasmo> -DWORK=<scratch dir> -P check_system_test.cmake
set(check ${SOURCE}/firmware/check_system.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_check image symbols expect_ok what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DIMAGE=${image} -DSYMBOLS=${symbols} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check refused a good image:\n${err}")
  endif()
  if(NOT expect_ok)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${what}: the check accepted a bad image")
    endif()
    if(EXISTS ${image})
      message(FATAL_ERROR "${what}: the refused image was left in place")
    endif()
  endif()
endfunction()

# Our image passes.
file(COPY_FILE ${IMAGE} ${WORK}/good.bin)
run_check(${WORK}/good.bin ${SYMBOLS} TRUE "built image")

# The key wait point one byte off.
file(READ ${SYMBOLS} text)
string(REGEX REPLACE "key_wait([ \t]+)EQU 002A7H" "key_wait\\1EQU 002A8H" moved "${text}")
if(moved STREQUAL text)
  message(FATAL_ERROR "key_wait not found in ${SYMBOLS}")
endif()
file(WRITE ${WORK}/moved.sym "${moved}")
file(COPY_FILE ${IMAGE} ${WORK}/moved.bin)
run_check(${WORK}/moved.bin ${WORK}/moved.sym FALSE "moved key_wait")

# A missing entry.
string(REGEX REPLACE "tape_read_ret[^\n]*\n" "" missing "${text}")
file(WRITE ${WORK}/missing.sym "${missing}")
file(COPY_FILE ${IMAGE} ${WORK}/missing.bin)
run_check(${WORK}/missing.bin ${WORK}/missing.sym FALSE "missing tape_read_ret")

# An image one byte short.
execute_process(COMMAND head -c 16383 ${IMAGE} OUTPUT_FILE ${WORK}/short.bin)
file(SIZE ${WORK}/short.bin size)
if(NOT size EQUAL 16383)
  message(FATAL_ERROR "could not make the short image (${size} bytes)")
endif()
run_check(${WORK}/short.bin ${SYMBOLS} FALSE "short image")

# A region that grows into the jump at 1DFFh stops the assembler.
file(COPY ${SOURCE}/firmware/system ${SOURCE}/firmware/basic DESTINATION ${WORK}/firmware)
file(APPEND ${WORK}/firmware/basic/region1.asm "\n        ds 0E00h\n")
execute_process(COMMAND ${PASMO} --equ SLOT=11 --bin korvex.asm ${WORK}/big.bin ${WORK}/big.sym
                WORKING_DIRECTORY ${WORK}/firmware/system RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "an overlapping region assembled without error")
endif()
if(NOT "${out}${err}" MATCHES "overlaps a fixed address")
  message(FATAL_ERROR "the overlap was not reported by our guard:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
