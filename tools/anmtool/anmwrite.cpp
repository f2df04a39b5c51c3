/*
 * Reads and writes the files anmtool handles: binary animation descriptions built from
 * little-endian 32-bit fields, XML descriptions, and PNG images through libpng's simplified API.
 * It also provides the sheet layout and a readable listing. Packing first calls nbPackSheet to lay
 * out frame rectangles and the sheet size, then nbToolWritePng for the images, then nbAnmBytes or
 * nbAnimXmlText for the description. Listing calls nbToolReadAnimation and then nbAnimListing. The
 * helpers in the anonymous namespace build the byte fields, XML attributes and escaped text these
 * share.
 */
#include "tools/anmtool/anmwrite.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nblib/files/atomicwrite.h"
#include "nblib/files/xml.h"
#include "nblib/files/zxml.h"

namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void PutWord(std::vector<unsigned char>& out, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(w >> (8 * i)));
}

// A negative value is stored as its two's-complement bits: -1 becomes FF FF FF FF.
void PutInt(std::vector<unsigned char>& out, int v)
{
    PutWord(out, static_cast<uint32_t>(v));
}

// The float's bit pattern is copied through memcpy and stored as a little-endian word.
void PutFloat(std::vector<unsigned char>& out, float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    PutWord(out, w);
}

// Exactly four bytes, with no length and no terminator; the tag must have at least four
// characters.
void PutTag(std::vector<unsigned char>& out, char const* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(tag[i]));
}

// A 32-bit length followed by the raw bytes, with no terminator.
void PutString(std::vector<unsigned char>& out, str const& s)
{
    PutInt(out, static_cast<int>(s.length()));
    for (unsigned int i = 0; i < s.length(); ++i)
        out.push_back(static_cast<unsigned char>(s[i]));
}

// %.9g keeps nine significant digits, enough to bring a float back exactly, while short values
// stay short: 0.5 gives "0.5".
std::string Num(float f)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    return buffer;
}

// The value is escaped with xmlSafeString and double-quoted after a leading space, so attributes
// can be concatenated directly.
std::string Attr(char const* name, std::string const& value)
{
    return std::string(" ") + name + "=\"" + xmlSafeString(value.c_str()).c_str() + "\"";
}

std::string Attr(char const* name, str const& value)
{
    return Attr(name, std::string(value.c_str()));
}

std::string Attr(char const* name, int value)
{
    return Attr(name, std::to_string(value));
}

// Six numbers separated by single spaces, in the order of mXform.
std::string Xform(float const* x)
{
    std::string s;
    for (int i = 0; i < 6; ++i)
        s += (i ? " " : "") + Num(x[i]);
    return s;
}

// Bytes below 32 (but the line end) and from 127 up as \xNN, so a listing
// never carries control bytes to a terminal.
std::string Printable(str const& s)
{
    std::string out;
    for (unsigned int i = 0; i < s.length(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c < 32 && c != '\n') || c >= 127) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// On top of Printable, a newline becomes \n, so a quoted value always stays on one listing line.
std::string Quoted(str const& s)
{
    std::string text = Printable(s);
    std::string out = "\"";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

}  // namespace

// The layout is an ANIM tag, a zero word, the version, and the sequence and source names. An IMGN
// section follows with the registration point, the sheet size (plus four zero words in version 1)
// and the image and mask names. A FRMS section then holds the frame count and, per frame, six
// ints, the alpha (only above version 1), six transform floats, the name and the anchors. A SCRP
// section is added only for a non-empty script.
std::vector<unsigned char> nbAnmBytes(TAnimationDesc const& desc, int version)
{
    std::vector<unsigned char> out;
    PutTag(out, "ANIM");
    PutWord(out, 0);
    PutInt(out, version);
    PutString(out, desc.mSequenceName);
    PutString(out, desc.mSource);
    PutTag(out, "IMGN");
    PutInt(out, desc.mRegX);
    PutInt(out, desc.mRegY);
    PutInt(out, desc.mSheetWidth);
    PutInt(out, desc.mSheetHeight);
    if (version == 1) {
        for (int i = 0; i < 4; ++i)
            PutWord(out, 0);
    }
    PutString(out, desc.mImageFile);
    PutString(out, desc.mMaskFile);
    PutTag(out, "FRMS");
    PutInt(out, static_cast<int>(desc.mFrames.size()));
    for (TAnimFrame const& f : desc.mFrames) {
        for (int v : {f.mRegX, f.mRegY, f.mX, f.mY, f.mW, f.mH})
            PutInt(out, v);
        if (version > 1)
            PutFloat(out, f.mAlpha);
        for (float v : f.mXform)
            PutFloat(out, v);
        PutString(out, f.mName);
        PutInt(out, static_cast<int>(f.mAnchors.size()));
        for (TAnimAnchor const& a : f.mAnchors) {
            PutInt(out, a.mX);
            PutInt(out, a.mY);
            PutString(out, a.mName);
        }
    }
    if (desc.mScript.length()) {
        PutTag(out, "SCRP");
        PutString(out, desc.mScript);
    }
    return out;
}

std::string nbAnimXmlText(TAnimationDesc const& desc, bool withScript)
{
    // Builds the text by string concatenation in the order sequence, img, framelist, then the
    // optional script element.
    std::string x = "<sequence" + Attr("name", desc.mSequenceName) + Attr("source", desc.mSource) + ">\n";
    x += "  <img" + Attr("regx", desc.mRegX) + Attr("regy", desc.mRegY) + Attr("w", desc.mSheetWidth) +
         Attr("h", desc.mSheetHeight) + Attr("name", desc.mImageFile);
    // The mask attribute is written only when a mask name is set.
    if (desc.mMaskFile.length())
        x += Attr("mask", desc.mMaskFile);
    x += "/>\n  <framelist>\n";
    TAnimFrame const* previous = nullptr;
    for (TAnimFrame const& f : desc.mFrames) {
        x += "    <frame" + Attr("name", f.mName) + Attr("x", f.mX) + Attr("y", f.mY) + Attr("w", f.mW) +
             Attr("h", f.mH) + Attr("regx", f.mRegX) + Attr("regy", f.mRegY);
        // Alpha is written only when it differs from the default of 1.
        if (f.mAlpha != 1.0f)
            x += Attr("alpha", Num(f.mAlpha));
        // An absent xform repeats the previous frame's, so a frame without
        // one after a frame with one spells out the "none" value.
        bool carried = previous && std::memcmp(previous->mXform, f.mXform, sizeof f.mXform) == 0;
        // With frames X, X and then none: the first writes X; the second matches the previous
        // frame and writes nothing; the third differs and follows a frame that has a transform, so
        // it writes its own six numbers. A first frame without a transform writes no attribute.
        if (!carried && (f.HasTransform() || (previous && previous->HasTransform())))
            x += Attr("xform", Xform(f.mXform));
        if (f.mAnchors.empty()) {
            x += "/>\n";
        } else {
            x += ">\n";
            for (TAnimAnchor const& a : f.mAnchors)
                x += "      <anchor" + Attr("name", a.mName) + Attr("x", a.mX) + Attr("y", a.mY) + "/>\n";
            x += "    </frame>\n";
        }
        previous = &f;
    }
    x += "  </framelist>\n";
    // When withScript is false, the script is left out even if one is set.
    if (withScript && desc.mScript.length())
        x += "  <script" + Attr("luascript", desc.mScript) + "/>\n";
    x += "</sequence>\n";
    return x;
}

// Any PNG is decoded to 8-bit RGBA. The buffer is sized with PNG_IMAGE_SIZE only after the format
// is set, because that size depends on it.
bool nbToolReadPng(char const* path, TToolImage* image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "cannot decode %s: %s\n", path, png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

// Three forms: alphaOnly writes grey from the alpha bytes, opaque writes RGB with alpha dropped,
// and otherwise the RGBA bytes are written as they are. alphaOnly is checked first.
bool nbToolWritePng(char const* path, TToolImage const& image, bool alphaOnly, bool opaque)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    std::vector<unsigned char> samples;
    size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (alphaOnly) {
        png.format = PNG_FORMAT_GRAY;
        for (size_t i = 0; i < count; ++i)
            samples.push_back(image.rgba[i * 4 + 3]);
    } else if (opaque) {
        png.format = PNG_FORMAT_RGB;
        for (size_t i = 0; i < count; ++i)
            samples.insert(samples.end(), &image.rgba[i * 4], &image.rgba[i * 4 + 3]);
    } else {
        png.format = PNG_FORMAT_RGBA;
        samples = image.rgba;
    }
    // Encoded in memory, then written whole: a failed run leaves no
    // half-written image.
    png_alloc_size_t size = 0;
    std::vector<unsigned char> encoded;
    // The first call, given no buffer, only reports the encoded size. The second encodes into a
    // buffer of that size, and size is then the byte count to write.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, samples.data(), 0, nullptr)) {
        encoded.resize(size);
        if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, samples.data(), 0, nullptr))
            encoded.clear();
    }
    if (encoded.empty()) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, png.message);
        return false;
    }
    if (!nbWriteOutputFile(path, encoded.data(), size)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

// Lays frames out row by row, with columns per row. Each cell is the frame plus padding on every
// side, a row is as tall as its tallest cell, and the sheet is as wide as the widest row. For
// example, two 10x8 frames with 2 columns and padding 1 are placed at 1,1 and 13,1 on a 24x10
// sheet.
void nbPackSheet(std::vector<TToolImage> const& frames, int columns, int padding, TToolImage* sheet,
                 TAnimationDesc* desc)
{
    columns = std::max(columns, 1);
    padding = std::max(padding, 0);
    desc->mFrames.resize(frames.size());
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i > 0 && i % static_cast<size_t>(columns) == 0) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        TAnimFrame& f = desc->mFrames[i];
        f.mX = x + padding;
        f.mY = y + padding;
        f.mW = frames[i].width;
        f.mH = frames[i].height;
        x += frames[i].width + 2 * padding;
        rowHeight = std::max(rowHeight, frames[i].height + 2 * padding);
        width = std::max(width, x);
    }
    // With no frames, the sheet is 1x1 rather than empty.
    sheet->width = std::max(width, 1);
    sheet->height = std::max(y + rowHeight, 1);
    sheet->rgba.assign(static_cast<size_t>(sheet->width) * static_cast<size_t>(sheet->height) * 4, 0);
    // Each frame row is copied into its rectangle; the padding around it keeps the zeroed,
    // transparent pixels.
    for (size_t i = 0; i < frames.size(); ++i) {
        TAnimFrame const& f = desc->mFrames[i];
        for (int row = 0; row < f.mH; ++row) {
            unsigned char const* from = &frames[i].rgba[static_cast<size_t>(row) * static_cast<size_t>(f.mW) * 4];
            unsigned char* to =
                &sheet->rgba[(static_cast<size_t>(f.mY + row) * static_cast<size_t>(sheet->width) + f.mX) * 4];
            std::memcpy(to, from, static_cast<size_t>(f.mW) * 4);
        }
    }
    desc->mSheetWidth = sheet->width;
    desc->mSheetHeight = sheet->height;
    desc->Measure();
}

// Prints two header lines and a summary line, then one line per frame, then "script:" followed by
// each script line prefixed with "  | ".
std::string nbAnimListing(TAnimationDesc const& d)
{
    char line[256];
    std::string out = "sequence " + Quoted(d.mSequenceName) + " source " + Quoted(d.mSource) + "\n";
    out += "image " + Quoted(d.mImageFile) + " mask " + Quoted(d.mMaskFile) + "\n";
    std::snprintf(line, sizeof line, "registration %d,%d sheet %dx%d frames %d widest %d tallest %d\n", d.mRegX,
                  d.mRegY, d.mSheetWidth, d.mSheetHeight, d.mFrameCount, d.mMaxWidth, d.mMaxHeight);
    out += line;
    for (size_t i = 0; i < d.mFrames.size(); ++i) {
        TAnimFrame const& f = d.mFrames[i];
        std::snprintf(line, sizeof line, "frame %zu rect %d,%d %dx%d reg %d,%d alpha %s xform ", i, f.mX, f.mY, f.mW,
                      f.mH, f.mRegX, f.mRegY, Num(f.mAlpha).c_str());
        out += line;
        out += f.HasTransform() ? Xform(f.mXform) : std::string("none");
        out += " name " + Quoted(f.mName);
        for (TAnimAnchor const& a : f.mAnchors) {
            std::snprintf(line, sizeof line, " %d,%d", a.mX, a.mY);
            out += " anchor " + Quoted(a.mName) + line;
        }
        out += "\n";
    }
    out += "script:\n";
    std::string script = Printable(d.mScript);
    size_t start = 0;
    // A trailing newline adds no empty line: the script "a\n" lists as a single line.
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        out += "  | " + script.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}

bool nbToolReadAnimation(char const* path, TAnimationDesc* desc)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    std::vector<char> bytes;
    char buffer[65536];
    size_t got;
    // The file is read whole in 64 KiB chunks before parsing.
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    str name(path);
    // The reader is chosen by name, case-insensitively and anywhere in the path, with ".xml"
    // tested first: "walk.xml.anm" is read as XML.
    if (name.find(str(".xml"), str::kNoCase) != str::npos)
        return nbReadAnimationXml(bytes.data(), bytes.size(), name, desc);
    if (name.find(str(".anm"), str::kNoCase) != str::npos)
        return nbReadAnimationAnm(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), desc);
    std::fprintf(stderr, "%s: neither an .xml nor an .anm name\n", path);
    return false;
}
