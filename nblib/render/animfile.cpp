/*
 * Reads animation descriptions from the binary ".anm" form and from XML into a TAnimationDesc, and
 * builds the default frame script. The binary path runs through TAnmReader, a forward-only cursor
 * whose failure flag stays set once raised. nbReadAnimationAnm checks the chunk tags in order and
 * ReadFrame fills each frame. The XML path parses a tree, and ReadXmlTree walks its sequence, img,
 * framelist and script elements; ReadXmlFrame lets a frame take its registration point and
 * transform from the frame before it. Both paths call Measure once the frames are in place and
 * fall back to nbDefaultAnimScript when no script is given.
 */
#include "nblib/render/animfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/xml.h"
#include "nblib/files/zxml.h"

void TAnimationDesc::Measure()
{
    mFrameCount = static_cast<int>(mFrames.size());
    // The maxima start at 0, so frames with negative widths or heights leave them at 0.
    mMaxWidth = 0;
    mMaxHeight = 0;
    for (TAnimFrame const& f : mFrames) {
        if (f.mW > mMaxWidth)
            mMaxWidth = f.mW;
        if (f.mH > mMaxHeight)
            mMaxHeight = f.mH;
    }
}

str nbDefaultAnimScript(int frameCount)
{
    str script("function DoAnim()\n");
    script += str("    delay(60);\n");
    // With a count of 0 or less the frames line is left out, and the script holds only the delay.
    if (frameCount > 0) {
        script += str("    frames{");
        // Only the first number goes without a comma. For a count of 3 the line reads
        // "frames{1,2,3};".
        for (int i = 1; i <= frameCount; ++i)
            script += str::getFormatted(i == 1 ? "%d" : ",%d", i);
        script += str("};\n");
    }
    script += str("end\n");
    return script;
}

namespace {

// A cursor over the bytes of an ".anm" file. A file may end early: what is
// missing reads as zero words and empty strings. A count or a length that
// the whole file could not hold is damage: it makes the cursor fail, and it
// stays failed.
class TAnmReader {
public:
    TAnmReader(unsigned char const* data, size_t size) : mData(data), mSize(size) {}

    bool Ok() const { return mOk; }
    // mAt never passes mSize: Word stops at the end, String takes at most what is left, and Tag
    // jumps exactly to the end. So this never wraps.
    size_t Left() const { return mSize - mAt; }

    // The bytes that are left of the word, the rest zero.
    uint32_t Word()
    {
        if (!mOk)
            return 0;
        uint32_t w = 0;
        // Little-endian: byte i lands in bits 8*i. If the file ends two bytes into a word, the top
        // two bytes stay 0.
        for (int i = 0; i < 4 && mAt < mSize; ++i)
            w |= static_cast<uint32_t>(mData[mAt++]) << (8 * i);
        return w;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    float Float()
    {
        uint32_t w = Word();
        float f;
        // memcpy carries the bit pattern over unchanged instead of converting the integer's value.
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    // A count of items of at least minBytes each; one that could not fit in
    // the file fails the cursor. Counts of 0 or less are no items.
    int Count(unsigned int minBytes)
    {
        int32_t n = Int();
        // A zero or negative count is simply no items, and the cursor stays good.
        if (n <= 0)
            return 0;
        // The product is taken in 64 bits, so a huge count times minBytes cannot wrap. The bound
        // is the whole file, not what is left: with minBytes 56 and a 1000-byte file, 17 passes
        // (952) and 18 fails (1008). A count that passes can still run past the end, where the
        // reads give zeros.
        if (static_cast<uint64_t>(n) * minBytes > mSize) {
            mOk = false;
            return 0;
        }
        return n;
    }
    str String()
    {
        int32_t n = Int();
        if (!mOk || n <= 0)
            return str();
        // A length beyond the whole file fails the cursor. A length within the file but past what
        // is left returns only the remaining bytes, so a cut-off name comes back short instead of
        // being refused.
        if (static_cast<size_t>(n) > mSize) {
            mOk = false;
            return str();
        }
        size_t const got = std::min(static_cast<size_t>(n), Left());
        char const* p = reinterpret_cast<char const*>(mData + mAt);
        mAt += got;
        return str(p, static_cast<unsigned long>(got));
    }
    // Reads a four-byte tag and compares it; a tag the file ends in is a
    // wrong one.
    bool Tag(char const* tag)
    {
        // Jumping to the end makes every later read return zeros and empty strings.
        if (!mOk || Left() < 4) {
            mAt = mSize;
            return false;
        }
        bool same = std::memcmp(mData + mAt, tag, 4) == 0;
        mAt += 4;
        return same;
    }

private:
    unsigned char const* mData;
    size_t mSize;
    size_t mAt = 0;
    bool mOk = true;
};

bool ReadFrame(TAnmReader& in, int version, TAnimFrame* f)
{
    f->mRegX = in.Int();
    f->mRegY = in.Int();
    f->mX = in.Int();
    f->mY = in.Int();
    f->mW = in.Int();
    f->mH = in.Int();
    // A version-1 frame reads no alpha and keeps the default of 1.
    if (version > 1)
        f->mAlpha = in.Float();
    for (float& v : f->mXform)
        v = in.Float();
    f->mName = in.String();
    int anchors = in.Count(kAnmMinAnchorBytes);
    // The Ok check stops the anchor loop as soon as a name's length fails the cursor.
    for (int i = 0; i < anchors && in.Ok(); ++i) {
        TAnimAnchor a;
        a.mX = in.Int();
        a.mY = in.Int();
        a.mName = in.String();
        f->mAnchors.push_back(a);
    }
    // False when any length or count in this frame, or before it, damaged the cursor.
    return in.Ok();
}

// Leading integer of the text as C's atoi reads it, held within int.
int AttrInt(str const& text)
{
    // strtol skips leading blanks and stops at the first non-digit, so text with no number gives
    // 0. Values outside int are clamped: "3000000000" becomes INT_MAX.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

float AttrFloat(char const* text)
{
    return static_cast<float>(std::atof(text));
}

// Up to six numbers separated by blanks; reading stops after the sixth or
// when no further blank follows. Components not given stay 0.
void ParseXform(str const& text, float* out)
{
    // Zeroing first covers both a short list and an early stop.
    for (int i = 0; i < 6; ++i)
        out[i] = 0;
    char const* p = text.c_str();
    for (int i = 0; i < 6; ++i) {
        out[i] = AttrFloat(p);
        // Example: "1 0 0 1 5 7" fills all six. "1 0" sets a=1 and b=0, and the other four stay 0.
        char const* blank = std::strchr(p, ' ');
        if (!blank)
            break;
        p = blank + 1;
    }
}

// Calls use on each child of node with the given name, in document order;
// children of other names are passed over.
template <class F>
void EachChild(TXmlNode* node, char const* name, F const& use)
{
    str childName;
    TXmlNode* child = nullptr;
    // The walk is rewound first, so it starts at the first child even if this node was walked
    // before.
    node->ResetChildren();
    while (node->GetNextChild(&childName, &child)) {
        if (childName == str(name))
            use(child);
    }
}

void ReadXmlFrame(TXmlNode* node, TAnimFrame const* previous, TAnimFrame* f)
{
    f->mX = AttrInt(node->GetAttribute("x"));
    f->mY = AttrInt(node->GetAttribute("y"));
    f->mW = AttrInt(node->GetAttribute("w"));
    f->mH = AttrInt(node->GetAttribute("h"));
    f->mName = node->GetAttribute("name");
    str alpha = node->GetAttribute("alpha");
    // A missing alpha means fully opaque; one that is present but not numeric reads as 0.
    f->mAlpha = alpha.length() ? AttrFloat(alpha.c_str()) : 1.0f;
    str regx = node->GetAttribute("regx");
    // regy is read only when regx is present. Without regx the previous frame's point is carried
    // over, and the first frame keeps (0, 0).
    if (regx.length()) {
        f->mRegX = AttrInt(regx);
        f->mRegY = AttrInt(node->GetAttribute("regy"));
    } else if (previous) {
        f->mRegX = previous->mRegX;
        f->mRegY = previous->mRegY;
    }
    str xform = node->GetAttribute("xform");
    // A missing xform copies the previous frame's transform. The first frame keeps the
    // no-transform marker.
    if (xform.length())
        ParseXform(xform, f->mXform);
    else if (previous)
        std::memcpy(f->mXform, previous->mXform, sizeof f->mXform);

    EachChild(node, "anchor", [f](TXmlNode* child) {
        TAnimAnchor a;
        a.mName = child->GetAttribute("name");
        a.mX = AttrInt(child->GetAttribute("x"));
        a.mY = AttrInt(child->GetAttribute("y"));
        f->mAnchors.push_back(a);
    });
}

bool ReadXmlTree(TXmlNode& root, str const& requested, TAnimationDesc* desc)
{
    char const* name = requested.c_str();
    TXmlNode* sequence = root.GetChild("sequence");
    if (!sequence) {
        WriteDbg("Animation %s does not contain a sequence node", name);
        return false;
    }
    // A missing img or framelist only sets the result to false; reading goes on, so desc still
    // receives whatever the file holds.
    bool ok = true;
    desc->mSequenceName = sequence->GetAttribute("name");
    desc->mSource = sequence->GetAttribute("source");

    if (TXmlNode* img = sequence->GetChild("img")) {
        str regx = img->GetAttribute("regx");
        // The animation's registration point changes only when regx is given; otherwise desc keeps
        // the values it already had.
        if (regx.length()) {
            desc->mRegX = AttrInt(regx);
            desc->mRegY = AttrInt(img->GetAttribute("regy"));
        }
        desc->mSheetWidth = AttrInt(img->GetAttribute("w"));
        desc->mSheetHeight = AttrInt(img->GetAttribute("h"));
        desc->mImageFile = img->GetAttribute("name");
        desc->mMaskFile = img->GetAttribute("mask");
    } else {
        WriteDbg("Animation %s does not contain an img node", name);
        ok = false;
    }

    if (TXmlNode* list = sequence->GetChild("framelist")) {
        EachChild(list, "frame", [desc](TXmlNode* child) {
            TAnimFrame f;
            // Each frame gets the last stored frame as its predecessor. Inheritance therefore
            // chains: a frame without regx takes the point its predecessor had itself inherited.
            ReadXmlFrame(child, desc->mFrames.empty() ? nullptr : &desc->mFrames.back(), &f);
            desc->mFrames.push_back(f);
        });
        if (desc->mFrames.empty()) {
            WriteDbg("Animation %s does not contain any frames!", name);
            ok = false;
        }
    } else {
        WriteDbg("Animation %s does not contain a framelist node", name);
        ok = false;
    }
    // Measure runs even when the result is false, so the count and the largest sizes match
    // whatever frames were read.
    desc->Measure();

    if (TXmlNode* script = sequence->GetChild("script")) {
        str text = script->GetAttribute("luascript");
        // The luascript attribute wins; when it is empty, the element's text content is used.
        desc->mScript = text.length() ? text : script->GetContent();
    } else {
        // The default script is built from mFrameCount, which is why Measure has to run first.
        desc->mScript = nbDefaultAnimScript(desc->mFrameCount);
    }
    return ok;
}

}  // namespace

bool nbReadAnimationAnm(unsigned char const* data, size_t size, TAnimationDesc* desc)
{
    TAnmReader in(data, size);
    if (!in.Tag("ANIM"))
        return false;
    // A reserved word that is read and discarded.
    in.Word();
    int version = in.Int();
    desc->mSequenceName = in.String();
    desc->mSource = in.String();
    if (!in.Tag("IMGN"))
        return false;
    desc->mRegX = in.Int();
    desc->mRegY = in.Int();
    desc->mSheetWidth = in.Int();
    desc->mSheetHeight = in.Int();
    // Version 1 has four reserved words after the sheet size; later versions go straight to the
    // image name.
    if (version == 1) {
        for (int i = 0; i < 4; ++i)
            in.Word();
    }
    desc->mImageFile = in.String();
    desc->mMaskFile = in.String();
    if (!in.Tag("FRMS"))
        return false;
    int count = in.Count(kAnmMinFrameBytes);
    // A refused frame count ends reading before mFrames is cleared, so desc keeps its earlier
    // frames.
    if (!in.Ok())
        return false;
    desc->mFrames.clear();
    desc->mFrames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TAnimFrame f;
        bool read = ReadFrame(in, version, &f);
        // The frame is stored before the check, so a partly read frame stays in desc when reading
        // stops.
        desc->mFrames.push_back(f);
        if (!read)
            return false;
    }
    // Measure runs before the script step, so the default script gets the right frame count.
    desc->Measure();

    // The script chunk is optional: fewer than four bytes or another tag
    // leave the default script.
    if (in.Tag("SCRP")) {
        desc->mScript = in.String();
        return in.Ok();
    }
    desc->mScript = nbDefaultAnimScript(desc->mFrameCount);
    return true;
}

bool nbReadAnimationAnm(char const* file, TAnimationDesc* desc)
{
    TFile* f = nb_open(file, kFileRead);
    if (!f)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[16384];
    unsigned long got;
    // The whole file is gathered in 16 KiB pieces until nb_read returns 0.
    while ((got = nb_read(f, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    nb_close(f);
    // An empty file gives size 0. The first Tag then sees fewer than four bytes and the read
    // returns false.
    return nbReadAnimationAnm(bytes.data(), bytes.size(), desc);
}

bool nbReadAnimationXml(char const* file, str const& requested, TAnimationDesc* desc)
{
    TXmlNode root;
    if (!root.ParseFile(file))
        return false;
    return ReadXmlTree(root, requested, desc);
}

bool nbReadAnimationXml(char const* data, size_t size, str const& requested, TAnimationDesc* desc)
{
    TXmlNode root;
    // Packed data is unpacked and parsed in one step. Plain text goes straight to the parser, and
    // ReadXmlTree then judges the tree by the elements it finds.
    if (nbIsZxml(data, size)) {
        if (!root.DecompressAndParse(data, size))
            return false;
    } else {
        root.ParseString(data, size);
    }
    return ReadXmlTree(root, requested, desc);
}
