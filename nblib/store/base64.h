// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' padding.
#pragma once

// Characters Base64Encode writes for n bytes: 4 * ceil(n / 3).
unsigned long Base64EncodeGetLength(unsigned long n);

// Encodes n bytes of in to out (which holds Base64EncodeGetLength(n) bytes);
// writes no terminating NUL. Returns the number of characters written.
unsigned long Base64Encode(void* out, void const* in, unsigned long n);

// Bytes Base64Decode may write for n characters: 3 * ceil(n / 4).
unsigned long Base64DecodeGetLength(unsigned long n);

// Decodes n characters of in to out (which holds Base64DecodeGetLength(n)
// bytes). Input that is not a multiple of 4 long is taken as padded with '='.
// Characters outside the alphabet are not rejected: they decode as the value
// 255 and their low bits are taken. Returns the number of bytes produced.
unsigned long Base64Decode(void* out, void const* in, unsigned long n);
