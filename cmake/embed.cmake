# Turns a binary file into a C++ array definition.
#   -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -DSIZE=bytes
file(SIZE "${INPUT}" actual)
if(NOT actual EQUAL SIZE)
  message(FATAL_ERROR "${INPUT} is ${actual} bytes, expected ${SIZE}")
endif()
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}\n#include <cstdint>\nextern const uint8_t ${SYMBOL}[${SIZE}];\nalignas(64) const uint8_t ${SYMBOL}[${SIZE}] = {\n${body}\n};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
