// PNG through libpng, read through the engine's files.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/imagefile.h"
#include "nblib/render/texturedata.h"

namespace {

// Read callback for libpng, reading from the TFile set as its io pointer at png_set_read_fn. A
// short read raises png_error, which ends at the setjmp in PngLoadImage.
void png_read_data(png_structp png, png_bytep data, png_size_t length)
{
    TFile* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (nb_read(file, data, length) != length)
        png_error(png, "Read Error");
}

// Error handler: jumps back to the setjmp with 1 so PngLoadImage answers false; the message is
// dropped.
void png_cexcept_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_quiet_warning(png_structp, png_const_charp) {}

// Everything a decode owns, released on every way out.
struct TPngDecode {
    TFile* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* pixels = nullptr;
    std::vector<png_bytep> rows;

    // The libpng structures are freed first, then the pixels (still held only when the decode
    // failed), then the file.
    ~TPngDecode()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        free(pixels);
        nb_close(file);
    }
};

bool PngLoadImage(char const* name, unsigned char** pixels, int* width, int* height, int* side, int* alpha)
{
    *pixels = nullptr;
    if (!name)
        return false;
    // Held through a pointer: what changes after setjmp lives in memory.
    auto holder = std::make_unique<TPngDecode>();
    TPngDecode& d = *holder;
    d.file = nb_open(name, 0);
    if (!d.file)
        return false;
    unsigned char signature[8];
    // The eight signature bytes are consumed here, so png_set_sig_bytes below tells libpng they
    // are already read.
    if (nb_read(d.file, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return false;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_cexcept_error, png_quiet_warning);
    if (!d.png)
        return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info)
        return false;
    // Anything the library dislikes from here lands on this line.
    if (setjmp(png_jmpbuf(d.png)))
        return false;

    // An image with a side above kMaxImageSide makes png_read_info fail through the error jump.
    png_set_user_limits(d.png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(d.png, d.file, png_read_data);
    png_set_sig_bytes(d.png, 8);
    png_read_info(d.png, d.info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    int s = 0;
    // The transforms below give every pixel of every row its four bytes,
    // whatever the file's colour type.
    d.pixels = nbNewImageBuffer(w, h, &s, true);
    if (!d.pixels)
        return false;

    // Together these give four 8-bit bytes per pixel in B, G, R, A order. For example, 4-bit grey
    // without tRNS is widened to 8 bits, copied to RGB, then given a 0xFF fourth byte.
    if (depth == 16)
        png_set_strip_16(d.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(d.png);
    if (depth < 8)
        png_set_expand_gray_1_2_4_to_8(d.png);
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(d.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(d.png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(d.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(d.png);
    double fileGamma = 0;
    // Gamma is corrected toward 2.2 only when the file states its own.
    if (png_get_gAMA(d.png, d.info, &fileGamma))
        png_set_gamma(d.png, 2.2, fileGamma);

    png_read_update_info(d.png, d.info);
    int hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
    // A palette header has no alpha bit; after update, the colour type shows alpha only if tRNS
    // was expanded.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        hasAlpha = (png_get_color_type(d.png, d.info) & PNG_COLOR_MASK_ALPHA) ? 1 : 0;

    // Rows are s pixels apart, not w; with s = 256 each row starts 1024 bytes after the last.
    size_t rowBytes = static_cast<size_t>(s) * 4;
    d.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        d.rows[y] = d.pixels + y * rowBytes;
    png_read_image(d.png, d.rows.data());
    png_read_end(d.png, nullptr);

    *pixels = d.pixels;
    // Ownership passes to the caller, who frees it with EzPngFreeImage; clearing it keeps the
    // destructor from freeing it.
    d.pixels = nullptr;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *side = s;
    if (alpha)
        *alpha = hasAlpha;
    return true;
}

}  // namespace

// The unsigned long argument is ignored.
bool EzPngLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side,
                    unsigned long*, int* hasAlpha)
{
    return PngLoadImage(file, pixels, width, height, side, hasAlpha);
}

void EzPngFreeImage(unsigned char* pixels)
{
    free(pixels);
}
