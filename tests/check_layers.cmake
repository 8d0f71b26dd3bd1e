cmake_minimum_required(VERSION 3.25)
# The core's folders form layers; a file may include its own folder, the
# folders of lower layers and core/files (a leaf every layer may use), never
# a folder above its own:
#   z80 -> ef9345, host -> machine -> storage, keyboard, debugger, shell
# (the front ends, desktop/, headless/ and web/, sit above them all).
# Run with -DROOT=<source dir>. The includes listed in KNOWN still run up
# and are to be taken out; any other one fails the test.
set(rank_files 0)
set(rank_z80 1)
set(rank_ef9345 2)
set(rank_host 2)
set(rank_machine 3)
set(rank_storage 4)
set(rank_keyboard 4)
set(rank_debugger 4)
set(rank_shell 4)

set(KNOWN
  "core/host/sound.cpp core/keyboard/typing.h"
  "core/host/sound.cpp core/machine/machine.h"
  "core/host/sound.cpp core/storage/tape_deck.h"
  "core/machine/machine.h core/shell/settings.h"
  "core/machine/memory.cpp core/keyboard/key_map.h"
  "core/machine/memory.cpp core/storage/sd_card.h"
  "core/machine/memory.cpp core/storage/tape_deck.h"
  "core/machine/ports.cpp core/storage/sd_card.h"
  "core/machine/run.cpp core/keyboard/typing.h"
  "core/machine/scheduler.cpp core/storage/tape_deck.h")

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/core/*.h ${ROOT}/core/*.cpp)
set(failures 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^core/([a-z0-9_]+)/" _ ${source})
  set(folder ${CMAKE_MATCH_1})
  if(NOT DEFINED rank_${folder})
    message(SEND_ERROR "${source}: folder core/${folder} has no layer in tests/check_layers.cmake")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"core/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"(core/([a-z0-9_]+)/[^\"]+)\"" _ "${line}")
    set(target ${CMAKE_MATCH_1})
    set(target_folder ${CMAKE_MATCH_2})
    if(target_folder STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED rank_${target_folder})
      message(SEND_ERROR "${source}: includes ${target}, whose folder has no layer")
      math(EXPR failures "${failures} + 1")
    elseif(rank_${target_folder} GREATER rank_${folder} AND NOT "${source} ${target}" IN_LIST KNOWN)
      message(SEND_ERROR "${source} (layer ${rank_${folder}}) includes ${target} (layer ${rank_${target_folder}}), "
                         "which runs up the layers")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
# An entry of KNOWN that no longer happens is taken off the list.
foreach(entry IN LISTS KNOWN)
  string(REPLACE " " ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  set(found FALSE)
  if(EXISTS ${ROOT}/${source})
    file(STRINGS ${ROOT}/${source} hits REGEX "^#include \"${target}\"")
    if(hits)
      set(found TRUE)
    endif()
  endif()
  if(NOT found)
    message(SEND_ERROR "KNOWN lists \"${entry}\", which no longer happens: take it off the list")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) against the layers")
endif()
list(LENGTH KNOWN known)
message(STATUS "core layers: no include runs up the layers but the ${known} known ones")
