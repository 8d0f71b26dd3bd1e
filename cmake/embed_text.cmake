# Turns a text file into a zero-terminated C++ char array (bytes unchanged).
#   -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX REPLACE "(('\\\\x..',){24})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}\nextern const char ${SYMBOL}[] = {\n${body}\n0};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
