// The "ZXML" container: XML text packed with zlib behind a 12-byte header.
//
//   offset 0   "ZXML"
//   offset 4   compressed length, unsigned 32-bit little-endian
//   offset 8   uncompressed length, unsigned 32-bit little-endian
//   offset 12  zlib stream (RFC 1950) of the text
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kZxmlHeaderSize = 12;
// Largest uncompressed length a container may declare.
constexpr uint32_t kZxmlMaxUnpacked = 64u << 20;

// True when the data starts with the magic "ZXML".
bool nbIsZxml(void const* data, size_t length);

// The length of a whole container, header included, as the header at data
// (at least kZxmlHeaderSize bytes) declares it.
size_t nbZxmlContainerLength(void const* data);

// Inflates a container of length bytes into out. False, with one debug line
// and out emptied, when the header does not fit the data, the declared size
// is above kZxmlMaxUnpacked or the stream does not inflate. out holds the
// length zlib reports, which may be less than the header declares.
bool nbZxmlUnpack(void const* data, size_t length, std::vector<char>* out);

// Packs length bytes of text into a container; false when the text is above
// kZxmlMaxUnpacked or zlib fails.
bool nbZxmlPack(void const* data, size_t length, std::vector<char>* out);
