// Image decoders: PNG, JPEG and JPEG-2000 (JP2 boxes or a raw code stream),
// each reading through the engine's files by logical name. All deliver a
// buffer of side x side pixels in TColor32 layout (blue, green, red, alpha
// bytes), side being the smallest power of two not below the larger of
// width and height, with the image in the top-left corner and rows side
// pixels apart. Images wider or taller than kMaxImageSide (texturedata.h)
// are refused before any pixel buffer is made. Each buffer is released with
// the free call of its decoder (null is allowed).
#pragma once

// The alpha flag tells whether the file supplied an alpha channel. The key
// output is never written; a null alpha pointer is allowed.
bool EzPngLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side,
                    unsigned long* key, int* hasAlpha);
void EzPngFreeImage(unsigned char* pixels);

// Pixels come out as (b, g, r, 255); a corrupt or empty file fails.
bool EzJpegLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side);
void EzJpegFreeImage(unsigned char* pixels);

// Samples wider than 8 bits are scaled down to 8.
bool EzJp2LoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side,
                    int* hasAlpha);
void EzJp2FreeImage(unsigned char* pixels);

// The side of the square buffer for an image of width x height.
int nbImageSide(int width, int height);

// The zeroed square buffer every decoder fills, its side stored in *side;
// null when a side is 0 or above kMaxImageSide, or memory runs out. Released
// with free() (which each decoder's free call does). A decoder that writes
// every byte of the image's width x height corner says so (writesImage) and
// gets a buffer cleared only around that corner.
unsigned char* nbNewImageBuffer(unsigned int width, unsigned int height, int* side, bool writesImage = false);
