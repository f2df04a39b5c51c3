// Entry points of the compiler and of the precompiled-chunk reader/writer.
#ifndef NBLIB_LUA_COMPILE_H
#define NBLIB_LUA_COMPILE_H

#include <string>

#include "nblib/lua/chunkio.h"
#include "nblib/lua/lua.h"

namespace nbl {

struct Proto;

// Compiles a source chunk (bytes, or UTF-16 LE after an FF FE mark) into the
// prototype of its main function. On a syntax or lexical error, pushes
// "chunk:line: message near `token'" and raises LUA_ERRSYNTAX.
Proto* CompileSource(lua_State* L, ChunkInput& in, const char* chunkname);

// Reads a precompiled chunk (starting with the escape byte) in either byte
// order and verifies it before returning it. A chunk that is damaged or
// would let the machine step outside its registers, constants or code is
// refused: the message is pushed and LUA_ERRSYNTAX raised.
Proto* UndumpChunk(lua_State* L, ChunkInput& in, const char* chunkname);

// Writes f as a precompiled chunk through w, big-endian or little-endian.
// Returns the writer's result, or 1 without writing when a string of f is
// too long for the format (4 GB).
int DumpChunk(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data, bool bigEndian);

// A readable listing of f (and, with nested, of every function inside it):
// header, then one line per instruction with its line, operands and the
// constants it names, then constants, locals and upvalues.
std::string ListFunction(const Proto* f, bool nested);

// Checks a prototype as the loader does; returns an empty string when it is
// sound, else what is wrong.
std::string VerifyProto(const Proto* f);

}  // namespace nbl

#endif
