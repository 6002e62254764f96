# cmake -DIN=<text> -DOUT=<cpp> -DSYMBOL=<name> -P EmbedHelp.cmake: the text
# file's bytes as a C++ array <SYMBOL>Data with its size <SYMBOL>Size.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}\nextern const unsigned char ${SYMBOL}Data[] = {\n${bytes}0x00};\nextern const unsigned int ${SYMBOL}Size = ${size};\n")
