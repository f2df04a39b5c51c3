# Writes a C++ source holding the bytes of a file: a precompiled chunk or
# another built-in data file.
#   cmake -DINPUT=<chunk> -DOUTPUT=<file.cpp> [-DSYMBOL=<name>] [-DSOURCE=<origin>] -P screeninit_embed.cmake
# The array is SYMBOL and its size SYMBOL##Size (gScreenInit from
# ScreenInit.lua when not given).
if(NOT SYMBOL)
  set(SYMBOL gScreenInit)
endif()
if(NOT SOURCE)
  set(SOURCE ScreenInit.lua)
endif()
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${SOURCE}; do not edit.\n"
"extern unsigned char const ${SYMBOL}[];\nextern unsigned int const ${SYMBOL}Size;\n"
"unsigned char const ${SYMBOL}[] = {\n    ${bytes}\n};\n"
"unsigned int const ${SYMBOL}Size = ${size};\n")
