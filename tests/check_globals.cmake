cmake_minimum_required(VERSION 3.25)
# The emulated machine's state lives in one record that the front end owns
# and hands to the core, so the core library keeps no writable variable at
# namespace scope but the host-side ones below. Reads the symbol table of
# the library (-DLIB=<libkorvex_core.a>, -DOBJDUMP=<objdump>): every object
# in a writable section (.data, .bss, thread-local, not .data.rel.ro) must be
# listed here; a listed name the library no longer has fails too, so the
# list stays true.

# Host-side state at namespace scope: none. The preferences, the media's
# files, the places, the hooks, the key map, the debugger and its labels are
# the front end's session's.
set(HOST)

# Present in some builds only: constants computed at start-up, which an
# unoptimised build keeps in .bss.
set(OPTIONAL)

# Emulated state still outside the record, to be taken into it.
set(TRANSITIONAL)

execute_process(COMMAND ${OBJDUMP} -t -C ${LIB} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -t ${LIB} failed (${status})")
endif()
# Brackets and semicolons would upset the list of lines.
string(REGEX REPLACE "[][;]" "_" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(found)
set(failures 0)
foreach(line IN LISTS lines)
  # "<address> <flags> <section>\t<size> <name>", objects only.
  if(NOT line MATCHES "^[0-9a-f]+ ......O ([^\t ]+)\t[0-9a-f]+ +(.*)$")
    continue()
  endif()
  set(section ${CMAKE_MATCH_1})
  set(name "${CMAKE_MATCH_2}")
  if(NOT section MATCHES "^\\.(t?data|t?bss)" OR section MATCHES "rel\\.ro")
    continue()
  endif()
  string(REGEX REPLACE "^\\.hidden +" "" name "${name}")
  # The compiler's and the sanitizers' own.
  if(name MATCHES "^(__|DW\\.ref\\.|guard variable for )")
    continue()
  endif()
  # A static inside a function or an anonymous namespace: its last name.
  string(REGEX REPLACE "_abi:[a-z0-9]+_$" "" name "${name}")
  string(REGEX REPLACE "^.*::" "" name "${name}")
  list(APPEND found ${name})
  if(NOT name IN_LIST HOST AND NOT name IN_LIST TRANSITIONAL AND NOT name IN_LIST OPTIONAL)
    message(SEND_ERROR "${name} (${section}): a writable variable at namespace scope in the core; "
                       "emulated state belongs in the machine record")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
foreach(name IN LISTS HOST TRANSITIONAL)
  if(NOT name IN_LIST found)
    message(SEND_ERROR "tests/check_globals.cmake lists ${name}, which the core no longer has: take it off the list")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} writable variable(s) against the list")
endif()
list(LENGTH TRANSITIONAL left)
message(STATUS "core globals: only host-side ones, and ${left} transitional")
