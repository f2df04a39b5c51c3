// JPEG through libjpeg, read through the engine's files. A fatal decoding
// error ends this decode with failure (never the process).
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>

#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/render/imagefile.h"
#include "nblib/render/texturedata.h"

namespace {

// Bytes read from the file per refill.
constexpr size_t kSourceBufferSize = 4096;

// pub must stay first, so the library's cinfo->src can be cast back to the whole struct.
struct TJpegSource {
    jpeg_source_mgr pub;
    TFile* file;
    JOCTET* buffer;
    bool startOfFile;
};

void init_source_tfile(j_decompress_ptr cinfo)
{
    // Set again at the start of each decode, so an empty file is told apart from a file that ends
    // early.
    reinterpret_cast<TJpegSource*>(cinfo->src)->startOfFile = true;
}

boolean fill_input_buffer_tfile(j_decompress_ptr cinfo)
{
    TJpegSource* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t n = nb_read(src->file, src->buffer, kSourceBufferSize);
    if (n == 0) {
        // A file with no bytes at all is a fatal error, which jumps back to EzJpegLoadImage.
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An end-of-image marker lets the library finish what it has.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

// Refills until the skip ends inside the buffer. At the end of the file each refill supplies only
// the two marker bytes, so the loop still ends.
void skip_input_data_tfile(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    TJpegSource* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t n = static_cast<size_t>(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        fill_input_buffer_tfile(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void term_source_tfile(j_decompress_ptr) {}

// pub must stay first, so cinfo->err can be cast back to reach the jump buffer.
struct TJpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The library's message is still written; then the decode ends with failure.
// The library's messages go to the engine's debug output, not straight to
// standard error.
void jpeg_output_message_dbg(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    WriteDbg("JPEG: %s\n", text);
}

void jpeg_error_exit_tfile(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // Returns to the setjmp in EzJpegLoadImage with 1, so the decode fails there.
    longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->jump, 1);
}

struct TJpegDecode {
    jpeg_decompress_struct cinfo;
    TJpegError err;
    bool created = false;
    TFile* file = nullptr;
    unsigned char* pixels = nullptr;

    ~TJpegDecode()
    {
        // The library's structure is destroyed only once it has been created.
        if (created)
            jpeg_destroy_decompress(&cinfo);
        free(pixels);
        nb_close(file);
    }
};

}  // namespace

void jpeg_stdio_src_tfile(j_decompress_ptr cinfo, TFile* file)
{
    // The source is taken from the permanent pool only once per decompressor and is released with
    // it; later calls only reset the fields.
    if (!cinfo->src) {
        TJpegSource* src = static_cast<TJpegSource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegSource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
        cinfo->src = &src->pub;
    }
    TJpegSource* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    src->pub.init_source = init_source_tfile;
    src->pub.fill_input_buffer = fill_input_buffer_tfile;
    src->pub.skip_input_data = skip_input_data_tfile;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source_tfile;
    // An empty buffer makes the library's first read call fill_input_buffer_tfile.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->file = file;
    src->startOfFile = true;
}

bool EzJpegLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side)
{
    *pixels = nullptr;
    if (!file)
        return false;
    // Kept on the heap, so the fields set after setjmp (created, pixels) still hold their values
    // when longjmp comes back.
    auto holder = std::make_unique<TJpegDecode>();
    TJpegDecode& d = *holder;
    d.file = nb_open(file, 0);
    if (!d.file)
        return false;

    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = jpeg_error_exit_tfile;
    d.err.pub.output_message = jpeg_output_message_dbg;
    // Every fatal library error arrives here, and the destructor of holder then cleans up.
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    // Caps the memory the library's memory manager may use for this decode.
    d.cinfo.mem->max_memory_to_use = 16L * 1024 * 1024;
    jpeg_stdio_src_tfile(&d.cinfo, d.file);
    // TRUE requires an image; a stream holding only tables is an error.
    jpeg_read_header(&d.cinfo, TRUE);

    unsigned int w = d.cinfo.image_width;
    unsigned int h = d.cinfo.image_height;
    int s = 0;
    // Every scanline comes out whole, alpha included.
    d.pixels = nbNewImageBuffer(w, h, &s, true);
    if (!d.pixels)
        return false;
    // The output format has to be set between reading the header and starting the decompressor.
    d.cinfo.out_color_space = JCS_EXT_BGRA;
    size_t rowBytes = static_cast<size_t>(s) * 4;

    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        // Each scanline is decoded straight into its row of the square buffer, side * 4 bytes
        // apart.
        JSAMPROW row = d.pixels + static_cast<size_t>(d.cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);

    *pixels = d.pixels;
    d.pixels = nullptr;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *side = s;
    return true;
}

void EzJpegFreeImage(unsigned char* pixels)
{
    free(pixels);
}
