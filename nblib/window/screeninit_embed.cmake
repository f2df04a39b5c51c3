# Writes a C++ source holding the bytes of a precompiled chunk.
#   cmake -DINPUT=<chunk> -DOUTPUT=<file.cpp> -P screeninit_embed.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated at build time from ScreenInit.lua; do not edit.\n"
"extern unsigned char const gScreenInit[];\nextern unsigned int const gScreenInitSize;\n"
"unsigned char const gScreenInit[] = {\n    ${bytes}\n};\n"
"unsigned int const gScreenInitSize = ${size};\n")
