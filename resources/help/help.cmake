# The help texts, embedded into the desktop shell as zero-terminated UTF-8 arrays
# (desktop/help_text.h turns them into the help window's resource).
set(HELP_OUT ${PROJECT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${HELP_OUT})
foreach(pair IN ITEMS "fr|helpSourceFrench" "en|helpSourceEnglish")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 lang)
  list(GET pair 1 symbol)
  set(src ${PROJECT_SOURCE_DIR}/resources/help/${lang}.txt)
  set(out ${HELP_OUT}/help_${lang}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${src} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${src} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake)
  target_sources(korvex_desktop PRIVATE ${out})
endforeach()
