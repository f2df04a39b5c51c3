// Machine identity: the hardware address of the primary network interface,
// the computer id derived from it, and unique identifiers (GUIDs).
//
// The primary interface is chosen by a fixed rule, so that the machine keeps
// its identity whichever network it is on, or none: the first physical
// interface in name order (loopback and virtual interfaces are skipped)
// whose hardware address is not all zeros. Its six-byte hardware address,
// followed by two zero bytes, is the hardware fingerprint; read as two
// little-endian 32-bit words, word 0 holds address bytes 0 to 3 and word 1
// bytes 4 and 5. When no address can be read, both
// words are 0xDEADBEEF (a machine without such an interface). Every operation
// reads the address afresh.
#pragma once

#include "nblib/base/str.h"

#include <cstdint>

// Both words 0xDEADBEEF: no primary interface or no hardware address.
constexpr long long kFailureFingerprint = static_cast<long long>(0xDEADBEEFDEADBEEFull);

// Fills the fingerprint, or the failure value; always returns true.
bool GetHardwareFingerprint(long long& fingerprint);

// Four words: fingerprint word 0, word 1, the calendar time in seconds and
// one number from the C library's generator.
void nbGenerateGUID(std::uint32_t words[4]);

// The four GUID words as 32 lower-case hexadecimal digits.
str nbGenerateGUIDStr();

// 16 characters from '@' to '_', the same on every run on one machine.
str nbGetComputerId();

// ---- Pieces, exposed for the tools and the tests. ----

// The two 32-bit words of a fingerprint (word 0 = bytes 0 to 3).
std::uint32_t nbFingerprintWord(long long fingerprint, int word);

// Fingerprint of a six-byte hardware address.
long long nbFingerprintFromAddress(unsigned char const address[6]);

// The computer id of a fingerprint.
str nbComputerIdFromFingerprint(long long fingerprint);

// A hardware address written as six colon-separated hexadecimal pairs.
bool nbParseHardwareAddress(char const* text, unsigned char address[6]);

// Reads the primary interface's address below the given root of the sys file
// system ("/sys" normally). False when there is no physical interface with a
// six-byte, non-zero address.
bool nbReadPrimaryHardwareAddress(char const* sysRoot, unsigned char address[6]);

// Where GetHardwareFingerprint looks: tests point it at a fake tree. Null or
// empty restores "/sys".
void nbSetMachineIdRoot(char const* sysRoot);
