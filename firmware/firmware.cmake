# Our own ROM images, assembled with pasmo and embedded into the core.
# Owners of real dumps may build with them instead:
#   -DKORVEX_BASIC10_ROM=path -DKORVEX_BASIC11_ROM=path -DKORVEX_DOS_ROM=path
include(${PROJECT_SOURCE_DIR}/cmake/check_rom_size.cmake)

set(KORVEX_BASIC10_ROM "" CACHE FILEPATH "16 KB image to use as Basic 1.0 instead of ours")
set(KORVEX_BASIC11_ROM "" CACHE FILEPATH "16 KB image to use as Basic 1.1 instead of ours")
set(KORVEX_DOS_ROM "" CACHE FILEPATH "4 KB image to use as the VY5040 DOS instead of ours")

find_program(PASMO pasmo REQUIRED)

set(FW_SRC ${PROJECT_SOURCE_DIR}/firmware)
set(FW_OUT ${PROJECT_BINARY_DIR}/firmware)
file(MAKE_DIRECTORY ${FW_OUT})
set(FIRMWARE_SOURCES "")

# korvex_assemble(<name> <source.asm> <size> [DEPENDS files...])
function(korvex_assemble name source size)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${FW_OUT}/${name}.bin ${FW_OUT}/${name}.sym
    COMMAND ${PASMO} --bin ${FW_SRC}/${source} ${FW_OUT}/${name}.bin ${FW_OUT}/${name}.sym
    DEPENDS ${FW_SRC}/${source} ${A_DEPENDS}
    WORKING_DIRECTORY ${FW_SRC}
    COMMENT "Assembling ${source}")
endfunction()

# korvex_embed(<binary> <symbol> <size>) adds a generated .cpp to FIRMWARE_SOURCES.
function(korvex_embed binary symbol size)
  set(out ${FW_OUT}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${out} -DSYMBOL=${symbol} -DSIZE=${size}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${binary} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake)
  set(FIRMWARE_SOURCES ${FIRMWARE_SOURCES} ${out} PARENT_SCOPE)
endfunction()

# The system ROM, one image per built-in slot (the banner shows the version).
# pasmo runs in firmware/system so its includes resolve from there.
file(GLOB SYSTEM_SOURCES CONFIGURE_DEPENDS
  ${FW_SRC}/system/*.asm ${FW_SRC}/system/*.inc ${FW_SRC}/basic/*.asm ${FW_SRC}/basic/*.inc)
foreach(slot IN ITEMS 10 11)
  set(image ${FW_OUT}/system${slot}.bin)
  set(symbols ${FW_OUT}/system${slot}.sym)
  add_custom_command(
    OUTPUT ${image} ${symbols}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${image} ${symbols}
    COMMAND ${PASMO} --equ SLOT=${slot} --bin korvex.asm ${image} ${symbols}
    COMMAND ${CMAKE_COMMAND} -DIMAGE=${image} -DSYMBOLS=${symbols}
            -P ${FW_SRC}/check_system.cmake
    DEPENDS ${SYSTEM_SOURCES} ${FW_SRC}/check_system.cmake
    WORKING_DIRECTORY ${FW_SRC}/system
    COMMENT "Assembling and checking the system ROM for slot ${slot}")
endforeach()
# Built and checked even when dumps replace them in the core.
add_custom_target(system_roms ALL DEPENDS ${FW_OUT}/system10.bin ${FW_OUT}/system11.bin)
# The VY5040 DOS, checked like the system ROM.
add_custom_command(
  OUTPUT ${FW_OUT}/dos.bin ${FW_OUT}/dos.sym
  COMMAND ${CMAKE_COMMAND} -E remove -f ${FW_OUT}/dos.bin ${FW_OUT}/dos.sym
  COMMAND ${PASMO} --bin dos.asm ${FW_OUT}/dos.bin ${FW_OUT}/dos.sym
  COMMAND ${CMAKE_COMMAND} -DIMAGE=${FW_OUT}/dos.bin -DSYMBOLS=${FW_OUT}/dos.sym
          -P ${FW_SRC}/check_dos.cmake
  DEPENDS ${FW_SRC}/dos.asm ${FW_SRC}/check_dos.cmake
  WORKING_DIRECTORY ${FW_SRC}
  COMMENT "Assembling and checking the VY5040 DOS")
add_custom_target(dos_rom ALL DEPENDS ${FW_OUT}/dos.bin)

foreach(slot IN ITEMS 10 11)
  if(KORVEX_BASIC${slot}_ROM)
    korvex_check_rom_size("${KORVEX_BASIC${slot}_ROM}" 16384 KORVEX_BASIC${slot}_ROM)
    korvex_embed("${KORVEX_BASIC${slot}_ROM}" basicRom${slot} 16384)
  else()
    korvex_embed(${FW_OUT}/system${slot}.bin basicRom${slot} 16384)
  endif()
endforeach()
if(KORVEX_DOS_ROM)
  korvex_check_rom_size("${KORVEX_DOS_ROM}" 4096 KORVEX_DOS_ROM)
  korvex_embed("${KORVEX_DOS_ROM}" sdDosRom 4096)
else()
  korvex_embed(${FW_OUT}/dos.bin sdDosRom 4096)
endif()



# The EF9345 character generator: text glyphs drawn in firmware/font/text.font,
# the graphics sets made by rule. The generator runs on the build machine, so
# it is built without the sanitizer and fuzzer options of the core.
add_executable(korvex_fontgen ${FW_SRC}/font/fontgen.cpp)
set_target_properties(korvex_fontgen PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")
if(EMSCRIPTEN)
  # Built as WebAssembly too, and run by Node on the build machine's files.
  set_target_properties(korvex_fontgen PROPERTIES LINK_OPTIONS "-sNODERAWFS=1")
endif()
add_custom_command(
  OUTPUT ${FW_OUT}/characterRom.cpp
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:korvex_fontgen> ${FW_SRC}/font/text.font ${FW_OUT}/characterRom.cpp
  DEPENDS korvex_fontgen ${FW_SRC}/font/text.font
  COMMENT "Building the character generator")
list(APPEND FIRMWARE_SOURCES ${FW_OUT}/characterRom.cpp)
