// JPEG-2000 (JP2 boxes or a raw code stream) through OpenJPEG, read through
// the engine's files.
#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/imagefile.h"
#include "nblib/render/texturedata.h"

namespace {

// The stream reads from the file's bytes held in memory.
struct TJp2Source {
    // The whole file, read before decoding starts; position is the next byte to hand out and stays
    // within 0 to bytes.size().
    std::vector<unsigned char> bytes;
    size_t position = 0;
};

// Example: with 100 bytes and position 96, a request for 10 copies 4. At the end it returns
// (OPJ_SIZE_T)-1, which OpenJPEG takes as the end of the stream.
OPJ_SIZE_T jp2_read(void* buffer, OPJ_SIZE_T count, void* user)
{
    TJp2Source* src = static_cast<TJp2Source*>(user);
    size_t left = src->bytes.size() - src->position;
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    size_t n = count < left ? count : left;
    memcpy(buffer, src->bytes.data() + src->position, n);
    src->position += n;
    return n;
}

// Clamps the skip in both directions. Example: with 100 bytes and position 90, a skip of 20 moves
// 10 and reports 10, and a skip of -95 moves back 90.
OPJ_OFF_T jp2_skip(OPJ_OFF_T count, void* user)
{
    TJp2Source* src = static_cast<TJp2Source*>(user);
    OPJ_OFF_T left = static_cast<OPJ_OFF_T>(src->bytes.size() - src->position);
    if (count > left)
        count = left;
    if (count < -static_cast<OPJ_OFF_T>(src->position))
        count = -static_cast<OPJ_OFF_T>(src->position);
    src->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(src->position) + count);
    return count;
}

// An absolute seek: the end itself (offset == size) is allowed, anything past it or below zero is
// refused.
OPJ_BOOL jp2_seek(OPJ_OFF_T offset, void* user)
{
    TJp2Source* src = static_cast<TJp2Source*>(user);
    if (offset < 0 || static_cast<size_t>(offset) > src->bytes.size())
        return OPJ_FALSE;
    src->position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

// Used for OpenJPEG's info, warning and error handlers alike, so the library prints nothing.
void jp2_quiet(char const*, void*) {}

// Appends in 64 KB chunks until a read returns 0. An empty file succeeds with no bytes and is then
// refused by the format check.
bool ReadWholeFile(char const* name, std::vector<unsigned char>* out)
{
    TFile file;
    if (!file.Open(str(name), 0))
        return false;
    unsigned char chunk[65536];
    for (;;) {
        unsigned long n = file.Read(chunk, sizeof chunk);
        if (n == 0)
            break;
        out->insert(out->end(), chunk, chunk + n);
    }
    return true;
}

// Owns every OpenJPEG object and the pixel buffer, so each early return in EzJp2LoadImage releases
// them; the pixels are freed unless they have been handed to the caller.
struct TJp2Decode {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    unsigned char* pixels = nullptr;

    ~TJp2Decode()
    {
        if (image)
            opj_image_destroy(image);
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
        free(pixels);
    }
};

// A sample of precision p as a byte: shifted up to 8 bits, or down when the
// precision is wider than 8.
inline unsigned char SampleByte(int v, unsigned int precision)
{
    // Example: a 5-bit 31 becomes 248, and a 12-bit 4095 becomes 255.
    if (precision <= 8)
        return static_cast<unsigned char>(static_cast<unsigned int>(v) << (8 - precision));
    return static_cast<unsigned char>(v >> (precision - 8));
}

// Writes component c of the image into byte `channel` of every image pixel;
// false when the component is missing or not of the image's size.
bool WriteComponent(opj_image_t const* image, int c, unsigned int w, unsigned int h, unsigned char* pixels,
                    unsigned int side, int channel)
{
    if (c < 0 || static_cast<unsigned int>(c) >= image->numcomps)
        return false;
    opj_image_comp_t const& comp = image->comps[c];
    // A component whose size differs from the image's, as a subsampled one does, is refused; its
    // channel is then left to the caller.
    if (!comp.data || comp.w != w || comp.h != h || comp.prec == 0 || comp.prec > 31)
        return false;
    for (unsigned int y = 0; y < h; ++y) {
        // Rows in the buffer are side pixels apart, while the component's rows are w samples
        // apart.
        unsigned char* row = pixels + static_cast<size_t>(y) * side * 4;
        OPJ_INT32 const* in = comp.data + static_cast<size_t>(y) * w;
        for (unsigned int x = 0; x < w; ++x)
            row[x * 4 + channel] = SampleByte(in[x], comp.prec);
    }
    return true;
}

void FillChannel(unsigned char* pixels, unsigned int side, int channel, unsigned char value)
{
    // Covers the whole square, margins included.
    size_t count = static_cast<size_t>(side) * side;
    for (size_t i = 0; i < count; ++i)
        pixels[i * 4 + channel] = value;
}

// A component flagged as alpha wins. Otherwise the first component after the colour ones counts as
// alpha when it exists: the second of a 2-component grey image, the fourth of an RGB one. With
// neither, -1 comes back.
int AlphaComponent(opj_image_t const* image, unsigned int firstNonColour)
{
    for (unsigned int i = 0; i < image->numcomps; ++i)
        if (image->comps[i].alpha)
            return static_cast<int>(i);
    return image->numcomps > firstNonColour ? static_cast<int>(firstNonColour) : -1;
}

uint32_t Big32(unsigned char const* p)
{
    // Big-endian, as the code stream stores its fields.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The most tiles and components an image of ours may have: far above what a
// 8192 x 8192 picture needs, far below what makes the decoder spend seconds
// on the header alone.
constexpr uint64_t kMaxTiles = 4096;
// The number of components allowed in the size marker.
constexpr unsigned int kMaxComponents = 16;

// Checks the code stream's size marker before the decoder sees it: the
// picture within the side limit, tiles of a sane size and count. A stream
// whose marker cannot be found is left to the decoder.
bool SizeMarkerAcceptable(std::vector<unsigned char> const& bytes)
{
    // The first start-of-code-stream marker followed by the size marker. In a JP2 file this lies
    // inside the code-stream box.
    static unsigned char const kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
    auto at = std::search(bytes.begin(), bytes.end(), kStart, kStart + 4);
    if (at == bytes.end())
        return true;
    size_t marker = static_cast<size_t>(at - bytes.begin()) + 4;
    // Lsiz, Rsiz, then eight 32-bit fields and the component count.
    if (bytes.size() - marker < 2 + 2 + 8 * 4 + 2)
        return false;
    // Skips Lsiz and Rsiz to reach the image width.
    unsigned char const* p = bytes.data() + marker + 4;
    uint32_t xs = Big32(p), ys = Big32(p + 4), xo = Big32(p + 8), yo = Big32(p + 12);
    uint32_t xt = Big32(p + 16), yt = Big32(p + 20), xto = Big32(p + 24), yto = Big32(p + 28);
    unsigned int components = (static_cast<unsigned int>(p[32]) << 8) | p[33];
    // Example: xs 9000 with xo 500 gives a width of 8500, which is refused when kMaxImageSide is
    // below that.
    if (xs <= xo || ys <= yo || xs - xo > kMaxImageSide || ys - yo > kMaxImageSide)
        return false;
    if (xt == 0 || yt == 0 || xto > xo || yto > yo || components == 0 || components > kMaxComponents)
        return false;
    // Tiles counted by rounding up. Example: xs 8192, xto 0 and xt 1024 give 8 across; with 8 down
    // that is 64 tiles.
    uint64_t across = (uint64_t{xs} - xto + xt - 1) / xt;
    uint64_t down = (uint64_t{ys} - yto + yt - 1) / yt;
    return across * down <= kMaxTiles;
}

}  // namespace

bool EzJp2LoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side, int* hasAlpha)
{
    *pixels = nullptr;
    if (!file)
        return false;
    TJp2Source source;
    if (!ReadWholeFile(file, &source.bytes))
        return false;

    // Either a JP2 signature box or a raw code stream is accepted; anything else fails before a
    // decoder is made.
    static unsigned char const kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static unsigned char const kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT format;
    if (source.bytes.size() >= 12 && memcmp(source.bytes.data(), kJp2Signature, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (source.bytes.size() >= 4 && memcmp(source.bytes.data(), kCodestream, 4) == 0)
        format = OPJ_CODEC_J2K;
    else
        return false;
    if (!SizeMarkerAcceptable(source.bytes))
        return false;

    TJp2Decode d;
    // OPJ_TRUE makes this an input stream.
    d.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!d.stream)
        return false;
    // No free function is given, because source is declared before d and so outlives the stream d
    // destroys.
    opj_stream_set_user_data(d.stream, &source, nullptr);
    opj_stream_set_user_data_length(d.stream, source.bytes.size());
    opj_stream_set_read_function(d.stream, jp2_read);
    opj_stream_set_skip_function(d.stream, jp2_skip);
    opj_stream_set_seek_function(d.stream, jp2_seek);

    d.codec = opj_create_decompress(format);
    if (!d.codec)
        return false;
    opj_set_info_handler(d.codec, jp2_quiet, nullptr);
    opj_set_warning_handler(d.codec, jp2_quiet, nullptr);
    opj_set_error_handler(d.codec, jp2_quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(d.codec, &params))
        return false;
    // The decoder's own header is checked again, since the early marker check may not have found a
    // marker.
    if (!opj_read_header(d.stream, d.codec, &d.image) || !d.image)
        return false;
    if (d.image->x1 <= d.image->x0 || d.image->y1 <= d.image->y0)
        return false;
    unsigned int w = d.image->x1 - d.image->x0;
    unsigned int h = d.image->y1 - d.image->y0;
    if (w > kMaxImageSide || h > kMaxImageSide || d.image->numcomps == 0)
        return false;
    if (!opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream))
        return false;

    int bufferSide = 0;
    // The buffer starts zeroed, so a channel that no write below reaches stays 0.
    d.pixels = nbNewImageBuffer(w, h, &bufferSide);
    if (!d.pixels)
        return false;
    unsigned int s = static_cast<unsigned int>(bufferSide);

    // Grey when declared so, or when there are fewer than 3 components and no sRGB or sYCC colour
    // space is declared.
    bool grey = d.image->color_space == OPJ_CLRSPC_GRAY ||
                (d.image->numcomps < 3 && d.image->color_space != OPJ_CLRSPC_SRGB &&
                 d.image->color_space != OPJ_CLRSPC_SYCC);
    int alphaFlag = 0;
    if (grey) {
        // The grey sample is copied into green and red, and alpha is set opaque before any alpha
        // component overlays it.
        if (WriteComponent(d.image, 0, w, h, d.pixels, s, 0)) {
            for (unsigned int y = 0; y < h; ++y) {
                unsigned char* row = d.pixels + static_cast<size_t>(y) * s * 4;
                for (unsigned int x = 0; x < w; ++x) {
                    row[x * 4 + 1] = row[x * 4 + 2] = row[x * 4];
                    row[x * 4 + 3] = 255;
                }
            }
        }
        int a = AlphaComponent(d.image, 1);
        // Component 0 is the grey itself, so it is never taken as alpha.
        if (a > 0 && WriteComponent(d.image, a, w, h, d.pixels, s, 3))
            alphaFlag = 1;
    } else {
        // Blue, green, red from components 2, 1, 0, without colour conversion.
        for (int channel = 0; channel < 3; ++channel)
            if (!WriteComponent(d.image, 2 - channel, w, h, d.pixels, s, channel))
                FillChannel(d.pixels, s, channel, 0);
        // Colour components 0 to 2 are never taken as alpha; without one, alpha is opaque
        // everywhere.
        int a = AlphaComponent(d.image, 3);
        if (a >= 3 && WriteComponent(d.image, a, w, h, d.pixels, s, 3))
            alphaFlag = 1;
        else
            FillChannel(d.pixels, s, 3, 255);
    }

    // Continue each row to the right edge and repeat the last row downwards.
    TColor32* px = reinterpret_cast<TColor32*>(d.pixels);
    // Example: with w 100 and s 128, columns 100 to 127 of each row repeat column 99, and rows h
    // to 127 then copy row h - 1 whole.
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = w; x < s; ++x)
            px[y * s + x] = px[y * s + w - 1];
    for (unsigned int y = h; y < s; ++y)
        memcpy(px + static_cast<size_t>(y) * s, px + static_cast<size_t>(h - 1) * s, s * sizeof(TColor32));

    *pixels = d.pixels;
    // The buffer now belongs to the caller, so the destructor frees nothing.
    d.pixels = nullptr;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *side = static_cast<int>(s);
    if (hasAlpha)
        *hasAlpha = alphaFlag;
    return true;
}

// Matches the heap calls nbNewImageBuffer uses.
void EzJp2FreeImage(unsigned char* pixels)
{
    free(pixels);
}
