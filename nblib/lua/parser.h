// The parser: reads a chunk's tokens and drives the code generator, one
// pass, producing the prototype of the chunk's main function.
#ifndef NBLIB_LUA_PARSER_H
#define NBLIB_LUA_PARSER_H

#include "nblib/lua/codegen.h"
#include "nblib/lua/lexer.h"

namespace nbl {

// Parses the whole chunk. Raises SyntaxError (a C++ exception of the
// compiler's own) for syntax and lexical errors; the caller turns it into
// the script error.
Proto* ParseChunk(lua_State* L, Lexer& lexer, String* source);

}  // namespace nbl

#endif
