// Helpers of the compiler suite: compile or load in a fresh state and give
// back listings, chunks and error messages as text.
#ifndef TESTS_LUA_COMPILER_COMPILER_HELPERS_H
#define TESTS_LUA_COMPILER_COMPILER_HELPERS_H

#include <string>

namespace nbl::test {

// Compiles src (chunk name "=src") and lists its main function, or with
// nested every function. On failure: "error: " and the message.
std::string Listing(const std::string& src, bool nested = false);

// The main function's instructions only, one per line: "OP operands ; note".
std::string Code(const std::string& src);

// The message of a failed compilation ("" when it compiles).
std::string CompileError(const std::string& src);

// src compiled and written as a chunk in the given byte order ("" on failure).
std::string Dump(const std::string& src, bool bigEndian);

// Loads bytes as a precompiled chunk ("=chunk") and lists every function, or
// "error: " and the message.
std::string LoadListing(const std::string& chunk);

// Loads src with lua_load, runs it and gives the global `r' as text (a
// number as the language prints it), or "error: " and the message.
std::string RunChunk(const std::string& src);

}  // namespace nbl::test

#endif
