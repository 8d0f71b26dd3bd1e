# The build's guards on the DOS image catch real faults: an entry moved, a
# short image, a lost signature.
#   cmake -DSOURCE=<tree> -DIMAGE=<built dos.bin> -DSYMBOLS=<built dos.sym>
#         -DWORK=<scratch dir> -P check_dos_test.cmake
set(check ${SOURCE}/firmware/check_dos.cmake)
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

file(COPY_FILE ${IMAGE} ${WORK}/good.bin)
run_check(${WORK}/good.bin ${SYMBOLS} TRUE "built image")

file(READ ${SYMBOLS} text)
string(REGEX REPLACE "DOS_SAVE([ \t]+)EQU 0E014H" "DOS_SAVE\\1EQU 0E015H" moved "${text}")
if(moved STREQUAL text)
  message(FATAL_ERROR "DOS_SAVE not found in ${SYMBOLS}")
endif()
file(WRITE ${WORK}/moved.sym "${moved}")
file(COPY_FILE ${IMAGE} ${WORK}/moved.bin)
run_check(${WORK}/moved.bin ${WORK}/moved.sym FALSE "moved DOS_SAVE")

string(REGEX REPLACE "DOS_WRITE[^\n]*\n" "" missing "${text}")
file(WRITE ${WORK}/missing.sym "${missing}")
file(COPY_FILE ${IMAGE} ${WORK}/missing.bin)
run_check(${WORK}/missing.bin ${WORK}/missing.sym FALSE "missing DOS_WRITE")

execute_process(COMMAND head -c 4095 ${IMAGE} OUTPUT_FILE ${WORK}/short.bin)
run_check(${WORK}/short.bin ${SYMBOLS} FALSE "short image")

# The signature's first letter changed.
execute_process(COMMAND sh -c "printf 'X' > '${WORK}/unsigned.bin' && tail -c +2 '${IMAGE}' >> '${WORK}/unsigned.bin'")
file(SIZE ${WORK}/unsigned.bin size)
if(NOT size EQUAL 4096)
  message(FATAL_ERROR "could not make the unsigned image (${size} bytes)")
endif()
run_check(${WORK}/unsigned.bin ${SYMBOLS} FALSE "no signature")

# A jump table entry that is not a JP.
execute_process(COMMAND sh -c "head -c 8 '${IMAGE}' > '${WORK}/nojump.bin' && printf '\\000' >> '${WORK}/nojump.bin' && tail -c +10 '${IMAGE}' >> '${WORK}/nojump.bin'")
run_check(${WORK}/nojump.bin ${SYMBOLS} FALSE "DOS_INIT without its JP")
file(REMOVE_RECURSE ${WORK})
