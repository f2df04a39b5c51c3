/*
 * Builds PNG, JPEG and JPEG-2000 images in memory with libpng, libjpeg and OpenJPEG, and registers
 * byte buffers as named memory files. Each encoder sends the library's output into a TBytes
 * vector, through write callbacks or a memory destination. MakePng and MakeJp2 return an empty
 * vector when the library reports failure. TMemoryFiles keeps each buffer in its map, so a
 * registered address stays valid until the destructor unregisters the name.
 */
#include "tests/render/imagewriters.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>

#include <cstdlib>
#include <cstring>

#include "nblib/files/file.h"

namespace {

// libpng calls this for each chunk of output; it appends the chunk to the TBytes that MakePng set
// as the io pointer.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    TBytes* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

}  // namespace

TBytes MakePng(TPngSpec const& spec)
{
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the partial output is dropped and an empty
    // vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return TBytes();
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette holds r, g, b triples, so 12 bytes give 4 entries.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_colorp>(const_cast<unsigned char*>(spec.palette.data())),
                     static_cast<int>(spec.palette.size() / 3));
    if (!spec.trns.empty()) {
        if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
        } else {
            png_color_16 colour = {};
            colour.red = spec.trns[0];
            colour.green = spec.trns[1];
            colour.blue = spec.trns[2];
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    if (spec.gamma > 0)
        png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    // The row length comes from IHDR. For example, 2 pixels of 8-bit RGBA give 8 bytes, so row y
    // starts at y * 8; samples must hold height * rowBytes bytes.
    size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < spec.height; ++y)
        png_write_row(png, const_cast<png_bytep>(spec.samples.data() + y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TBytes MakeJpeg(int width, int height, int components, TBytes const& samples)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and sets size while compressing; the bytes are copied into a
    // vector and the buffer is released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are packed with no padding, at width * components bytes each.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    TBytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

namespace {

// Holds the growing output and the codec's current write position. Seek and skip may move past the
// end, which zero-fills the gap so that later writes land in place.
struct TSink {
    TBytes bytes;
    size_t position = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    TSink* s = static_cast<TSink*>(user);
    // Writing after a seek back overwrites earlier bytes; writing past the end extends the buffer.
    if (s->bytes.size() < s->position + count)
        s->bytes.resize(s->position + count);
    memcpy(s->bytes.data() + s->position, buffer, count);
    s->position += count;
    return count;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user)
{
    TSink* s = static_cast<TSink*>(user);
    s->position += count;
    if (s->bytes.size() < s->position)
        s->bytes.resize(s->position);
    return count;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T offset, void* user)
{
    TSink* s = static_cast<TSink*>(user);
    s->position = offset;
    if (s->bytes.size() < s->position)
        s->bytes.resize(s->position);
    return OPJ_TRUE;
}

}  // namespace

TBytes MakeJp2(int width, int height, std::vector<std::vector<int>> const& planes, int precision, bool codestream,
               bool grey, bool lastIsAlpha)
{
    std::vector<opj_image_cmptparm_t> params(planes.size());
    // Every component covers the full image with no subsampling, and is unsigned at the shared
    // precision.
    for (opj_image_cmptparm_t& p : params) {
        memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = precision;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(planes.size()), params.data(),
                                          grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    for (size_t c = 0; c < planes.size(); ++c) {
        // Each plane must hold width * height samples in row-major order.
        for (int i = 0; i < width * height; ++i)
            image->comps[c].data[i] = planes[c][i];
    }
    if (lastIsAlpha)
        image->comps[planes.size() - 1].alpha = 1;

    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    // Using one quality layer with rate 0 asks for lossless output, and a single resolution means
    // no wavelet levels.
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0;
    cp.cp_disto_alloc = 1;
    cp.numresolution = 1;
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &cp, image);
    TSink sink;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    // The && chain stops at the first failing step; the stream, codec and image are destroyed in
    // every case.
    bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
              opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? sink.bytes : TBytes();
}

// Registering each name again with no data removes it before the map frees the buffers.
TMemoryFiles::~TMemoryFiles()
{
    for (auto const& f : mFiles)
        TFile::AddMemoryFile(str(f.first.c_str()), nullptr, 0);
}

void TMemoryFiles::Add(std::string const& name, TBytes bytes)
{
    TBytes& kept = mFiles[name];
    // The size is read before the move empties bytes, so an empty file is registered with length
    // 0.
    unsigned int size = static_cast<unsigned int>(bytes.size());
    kept = std::move(bytes);
    // An empty file still needs an address to be registered.
    if (kept.empty())
        kept.push_back(0);
    TFile::AddMemoryFile(str(name.c_str()), kept.data(), size);
}
