# zlib for the WebAssembly build, which has no system library to link: the
# source Debian ships for bookworm (zlib_1.2.13.dfsg.orig.tar.bz2), fetched
# once through apt (cmake/apt_source.sh: apt-get source --download-only from
# this machine's own archive, checked by apt against the release's signed
# index) into a cache, and used only when its SHA-256 is the one pinned
# here. Defines the target korvex_web_zlib, a static library built with emcc.
set(KORVEX_ZLIB_FILE "zlib_1.2.13.dfsg.orig.tar.bz2")
set(KORVEX_ZLIB_SHA256 "71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1")
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(cache_home "$ENV{XDG_CACHE_HOME}")
else()
  set(cache_home "$ENV{HOME}/.cache")
endif()
set(KORVEX_ZLIB_CACHE "${cache_home}/korvex" CACHE PATH "Where the zlib source fetched through apt is kept")
set(archive "${KORVEX_ZLIB_CACHE}/${KORVEX_ZLIB_FILE}")

function(korvex_zlib_sum_of path out)
  if(EXISTS "${path}")
    file(SHA256 "${path}" sum)
  else()
    set(sum "")
  endif()
  set(${out} "${sum}" PARENT_SCOPE)
endfunction()

korvex_zlib_sum_of("${archive}" sum)
if(NOT sum STREQUAL KORVEX_ZLIB_SHA256)
  # A missing or damaged copy is fetched again beside it and put in place
  # only once its sum is right; apt's output goes to a log.
  file(MAKE_DIRECTORY "${KORVEX_ZLIB_CACHE}")
  set(apt_work "${PROJECT_BINARY_DIR}/zlib-apt")
  set(apt_log "${PROJECT_BINARY_DIR}/zlib-apt.log")
  file(REMOVE_RECURSE "${apt_work}")
  message(STATUS "Fetching zlib's source with apt-get source (log: ${apt_log})")
  execute_process(
    COMMAND bash "${PROJECT_SOURCE_DIR}/cmake/apt_source.sh" zlib "${KORVEX_ZLIB_FILE}" "${archive}.part" "${apt_work}"
    OUTPUT_FILE "${apt_log}" ERROR_FILE "${apt_log}" RESULT_VARIABLE status)
  korvex_zlib_sum_of("${archive}.part" sum)
  file(REMOVE_RECURSE "${apt_work}")
  if(NOT status EQUAL 0 OR NOT sum STREQUAL KORVEX_ZLIB_SHA256)
    file(REMOVE "${archive}.part")
    message(FATAL_ERROR "zlib's source through apt: status '${status}', SHA-256 '${sum}' "
      "instead of ${KORVEX_ZLIB_SHA256}; refused. apt's output is in ${apt_log}")
  endif()
  file(RENAME "${archive}.part" "${archive}")
endif()

# Unpacked afresh into the build tree whenever the stamp does not name the
# pinned archive.
set(source "${PROJECT_BINARY_DIR}/zlib-source")
set(stamp "${source}/korvex-sha256")
set(unpacked "")
if(EXISTS "${stamp}")
  file(READ "${stamp}" unpacked)
endif()
if(NOT unpacked STREQUAL KORVEX_ZLIB_SHA256)
  file(REMOVE_RECURSE "${source}")
  file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${source}")
  file(WRITE "${stamp}" "${KORVEX_ZLIB_SHA256}")
endif()
set(zlib_dir "${source}/zlib-1.2.13.dfsg")

# What compress2, uncompress and crc32 need; the gz* file functions are left
# out.
enable_language(C)
add_library(korvex_web_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c
  ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c ${zlib_dir}/trees.c
  ${zlib_dir}/uncompr.c ${zlib_dir}/zutil.c)
target_include_directories(korvex_web_zlib SYSTEM PUBLIC ${zlib_dir})
# Its warnings are not ours to fix.
target_compile_options(korvex_web_zlib PRIVATE -w)
