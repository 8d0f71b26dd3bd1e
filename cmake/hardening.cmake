# The hardening flags Debian builds its packages with: dpkg-buildflags with
# every feature on (stack protector, format checks, _FORTIFY_SOURCE, RELRO
# and immediate binding), less its optimisation, debug and path-mapping
# flags, which the build type chooses. Not for Debug builds, where
# _FORTIFY_SOURCE has no optimisation to work with.
option(KORVEX_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
find_program(KORVEX_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KORVEX_HARDENING OR NOT KORVEX_DPKG_BUILDFLAGS OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

function(korvex_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${KORVEX_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g[0-9]*|O[0-9sgz]?|f(file|debug|macro)-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

korvex_buildflags(CPPFLAGS cppflags)
korvex_buildflags(CXXFLAGS cxxflags)
korvex_buildflags(LDFLAGS ldflags)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
