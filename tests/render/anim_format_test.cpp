// Animation descriptions: the ".anm" and XML readers against files written by
// anmtool's writer and against hand-made damaged files, and the anmtool
// program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nblib/files/zxml.h"
#include "nblib/render/animfile.h"
#include "tests/render/imagewriters.h"
#include "tools/anmtool/anmwrite.h"

namespace {

using TWords = std::vector<unsigned char>;

// A description with every kind of field: two frames, transforms, alpha,
// names and anchors.
TAnimationDesc Sample(bool withAlpha)
{
    // Three frames come out of this, not two: a has a name, two anchors and alpha; b has no name
    // but has a transform; c copies a, renames it "back" and drops its anchors.
    TAnimationDesc d;
    d.mSequenceName = str("door");
    d.mSource = str("made by hand");
    d.mImageFile = str("door.png");
    d.mMaskFile = str("door_mask.png");
    d.mRegX = 3;
    d.mRegY = -4;
    d.mSheetWidth = 64;
    d.mSheetHeight = 32;
    TAnimFrame a;
    a.mName = str("closed");
    a.mX = 1, a.mY = 2, a.mW = 20, a.mH = 30, a.mRegX = 10, a.mRegY = 15;
    // A version 1 file stores no alpha word, and a version 1 read gives 1.0 for every frame, so
    // the "anm1" case needs alpha 1.0 to read back equal.
    a.mAlpha = withAlpha ? 0.5f : 1.0f;
    // The second anchor has an empty name and a negative x, so empty strings and signed values
    // both have to survive a round trip.
    a.mAnchors = {{str("knob"), 3, 4}, {str(""), -1, 7}};
    TAnimFrame b;
    b.mX = 22, b.mY = 0, b.mW = 40, b.mH = 10, b.mRegX = 0, b.mRegY = 0;
    // The first four numbers scale by 2 and the last two move by (10, 5). Frames a and c keep
    // TAnimFrame's default, which ChunkedFileCases shows reads back as having no transform.
    float xform[6] = {2, 0, 0, 2, 10, 5};
    std::memcpy(b.mXform, xform, sizeof xform);
    TAnimFrame c = a;
    c.mName = str("back");
    c.mAnchors.clear();
    d.mFrames = {a, b, c};
    // ExpectSame compares mFrameCount, mMaxWidth and mMaxHeight, so they are filled here before
    // any comparison. For these frames the widest is b (40) and the tallest are a and c (30).
    d.Measure();
    // For three frames this is a delay followed by frames{1,2,3}, as the last check in
    // ChunkedFileCases shows.
    d.mScript = nbDefaultAnimScript(3);
    return d;
}

void ExpectSame(TAnimationDesc const& want, TAnimationDesc const& got)
{
    EXPECT_STREQ(got.mSequenceName.c_str(), want.mSequenceName.c_str());
    EXPECT_STREQ(got.mSource.c_str(), want.mSource.c_str());
    EXPECT_STREQ(got.mImageFile.c_str(), want.mImageFile.c_str());
    EXPECT_STREQ(got.mMaskFile.c_str(), want.mMaskFile.c_str());
    EXPECT_EQ(got.mRegX, want.mRegX);
    EXPECT_EQ(got.mRegY, want.mRegY);
    EXPECT_EQ(got.mSheetWidth, want.mSheetWidth);
    EXPECT_EQ(got.mSheetHeight, want.mSheetHeight);
    EXPECT_EQ(got.mFrameCount, want.mFrameCount);
    EXPECT_EQ(got.mMaxWidth, want.mMaxWidth);
    EXPECT_EQ(got.mMaxHeight, want.mMaxHeight);
    EXPECT_STREQ(got.mScript.c_str(), want.mScript.c_str());
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list of frames.
    ASSERT_EQ(got.mFrames.size(), want.mFrames.size());
    for (size_t i = 0; i < want.mFrames.size(); ++i) {
        // Tags each failure inside the loop with the frame's index.
        SCOPED_TRACE(i);
        TAnimFrame const& w = want.mFrames[i];
        TAnimFrame const& g = got.mFrames[i];
        EXPECT_STREQ(g.mName.c_str(), w.mName.c_str());
        // Packing the six integers into vectors makes a single failure print all of them side by
        // side.
        EXPECT_EQ((std::vector<int>{g.mX, g.mY, g.mW, g.mH, g.mRegX, g.mRegY}),
                  (std::vector<int>{w.mX, w.mY, w.mW, w.mH, w.mRegX, w.mRegY}));
        // An exact float compare: every value the writers store is expected to come back bit for
        // bit.
        EXPECT_EQ(g.mAlpha, w.mAlpha);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(g.mXform[k], w.mXform[k]) << k;
        ASSERT_EQ(g.mAnchors.size(), w.mAnchors.size());
        for (size_t k = 0; k < w.mAnchors.size(); ++k) {
            EXPECT_STREQ(g.mAnchors[k].mName.c_str(), w.mAnchors[k].mName.c_str());
            EXPECT_EQ(g.mAnchors[k].mX, w.mAnchors[k].mX);
            EXPECT_EQ(g.mAnchors[k].mY, w.mAnchors[k].mY);
        }
    }
}

bool ReadAnm(TWords const& bytes, TAnimationDesc* d)
{
    return nbReadAnimationAnm(bytes.data(), bytes.size(), d);
}

// The default name is the one that XmlFailuresNameTheRequestedAnimation expects to see in its
// error messages.
bool ReadXml(std::string const& text, TAnimationDesc* d, str const& name = str("anims/door"))
{
    return nbReadAnimationXml(text.data(), text.size(), name, d);
}

// Writes the low byte first; for example 0x01020304 becomes 04 03 02 01. The damaged-file tests
// rely on this order when they patch bytes.
void PutWord(TWords& w, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        w.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Copies exactly four characters and no terminator, so every tag must be four letters long.
void Tag(TWords& w, char const* t)
{
    for (int i = 0; i < 4; ++i)
        w.push_back(static_cast<unsigned char>(t[i]));
}

// The header of an ".anm" file up to and including "FRMS", strings empty.
TWords Header(int version)
{
    // The name count word ends up at bytes 12 to 15: four for "ANIM", four for the zero word and
    // four for the version. The negative-count case patches those bytes.
    TWords w;
    Tag(w, "ANIM");
    PutWord(w, 0);
    PutWord(w, static_cast<uint32_t>(version));
    PutWord(w, 0);  // sequence name
    PutWord(w, 0);  // source
    Tag(w, "IMGN");
    for (int i = 0; i < 4; ++i)
        PutWord(w, 0);
    // These 16 extra bytes in version 1 are the ones counted in the size difference in
    // ChunkedFileCases.
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            PutWord(w, 0);
    PutWord(w, 0);  // image
    PutWord(w, 0);  // mask
    Tag(w, "FRMS");
    return w;
}

}  // namespace

TEST(AnimFormat, WrittenFilesReadBackToTheSameRecord)
{
    TAnimationDesc withAlpha = Sample(true);
    TAnimationDesc noAlpha = Sample(false);
    struct Case {
        char const* form;
        TAnimationDesc const* desc;
    } cases[] = {{"anm1", &noAlpha}, {"anm2", &withAlpha}, {"xml", &withAlpha}, {"zxml", &withAlpha}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.form);
        TAnimationDesc got;
        std::string form = c.form;
        if (form == "anm1" || form == "anm2") {
            EXPECT_TRUE(ReadAnm(nbAnmBytes(*c.desc, form == "anm1" ? 1 : 2), &got));
        } else {
            std::string text = nbAnimXmlText(*c.desc);
            // The packed bytes go through the same XML reader as plain text, so the reader has to
            // accept both.
            if (form == "zxml") {
                std::vector<char> packed;
                ASSERT_TRUE(nbZxmlPack(text.data(), text.size(), &packed));
                text.assign(packed.begin(), packed.end());
            }
            EXPECT_TRUE(ReadXml(text, &got));
        }
        ExpectSame(*c.desc, got);
    }

    // A script of its own survives both forms; odd bytes in strings too.
    TAnimationDesc scripted = Sample(true);
    scripted.mScript = str("function DoAnim()\n    frames{3,2,1};\nend\n");
    // The quote, angle brackets, ampersand and equals sign must survive XML escaping and the
    // counted strings of the chunked form.
    scripted.mFrames[0].mName = str("a \"quoted\" <name> & =");
    TAnimationDesc fromAnm, fromXml;
    EXPECT_TRUE(ReadAnm(nbAnmBytes(scripted, 2), &fromAnm));
    EXPECT_TRUE(ReadXml(nbAnimXmlText(scripted), &fromXml));
    ExpectSame(scripted, fromAnm);
    ExpectSame(scripted, fromXml);
}

TEST(AnimFormat, ChunkedFileCases)
{
    // The "no transform" marker is the bit pattern 0xCB189680.
    uint32_t bits;
    // memcpy reads the float's bit pattern without type punning.
    std::memcpy(&bits, &kNoFrameTransform, sizeof bits);
    EXPECT_EQ(bits, 0xCB189680u);

    TAnimationDesc d = Sample(false);
    TWords v1 = nbAnmBytes(d, 1), v2 = nbAnmBytes(d, 2);
    // Version 1: four reserved words more, one alpha word less per frame.
    EXPECT_EQ(v1.size(), v2.size() + 16 - 4 * d.mFrames.size());
    TAnimationDesc one;
    ASSERT_TRUE(ReadAnm(v1, &one));
    for (TAnimFrame const& f : one.mFrames)
        EXPECT_EQ(f.mAlpha, 1.0f);
    // Frame a was given no transform and frame b was; c, a copy of a, is not checked here.
    EXPECT_FALSE(one.mFrames[0].HasTransform());
    EXPECT_TRUE(one.mFrames[1].HasTransform());

    // A string with a count of 0 (or less) takes exactly its four bytes.
    TAnimationDesc unnamed = d, named = d;
    unnamed.mSequenceName = str();
    named.mSequenceName = str("abc");
    // Dropping "door" removes its 4 bytes, while the count word itself stays in the file.
    EXPECT_EQ(nbAnmBytes(unnamed, 2).size(), v2.size() - d.mSequenceName.length());
    // "abc" adds its 3 bytes to the empty name's count word.
    EXPECT_EQ(nbAnmBytes(named, 2).size(), nbAnmBytes(unnamed, 2).size() + 3);
    TAnimationDesc back;
    ASSERT_TRUE(ReadAnm(nbAnmBytes(unnamed, 2), &back));
    ExpectSame(unnamed, back);
    TWords negative = Header(2);
    // 0xFFFFFFFF is a count of -1 when read as signed 32 bits.
    negative[12] = 0xFF, negative[13] = 0xFF, negative[14] = 0xFF, negative[15] = 0xFF;  // name count -1
    // A frame count of 0, so the file ends right after it.
    PutWord(negative, 0);
    TAnimationDesc n;
    EXPECT_TRUE(ReadAnm(negative, &n));
    EXPECT_EQ(n.mSequenceName.length(), 0u);

    // Frame count 0, and a negative count: no frames, "SCRP" read at once.
    for (uint32_t count : {0u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(count);
        TWords w = Header(2);
        PutWord(w, count);
        Tag(w, "SCRP");
        // A script chunk whose length is 2, followed by exactly those two bytes.
        PutWord(w, 2);
        w.push_back('o');
        w.push_back('k');
        TAnimationDesc e;
        ASSERT_TRUE(ReadAnm(w, &e));
        EXPECT_EQ(e.mFrameCount, 0);
        EXPECT_TRUE(e.mFrames.empty());
        EXPECT_STREQ(e.mScript.c_str(), "ok");
    }

    // Without "SCRP", or with other bytes after the frames, the default script.
    TWords plain = Header(2);
    PutWord(plain, 0);
    TWords trailing = plain;
    Tag(trailing, "JUNK");
    for (TWords const* w : {&plain, &trailing}) {
        TAnimationDesc e;
        EXPECT_TRUE(ReadAnm(*w, &e));
        // The default script for zero frames has only the delay; compare the three-frame script
        // below, which adds frames numbered from 1.
        EXPECT_STREQ(e.mScript.c_str(), "function DoAnim()\n    delay(60);\nend\n");
    }
    EXPECT_STREQ(nbDefaultAnimScript(3).c_str(), "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n");
}

TEST(AnimFormat, DamagedChunkedFilesAreRefused)
{
    TAnimationDesc d = Sample(true);
    // A five-byte script at the very end of the file, so the last truncation case can show which
    // of its bytes survive.
    d.mScript = str("x = 1");
    TWords good = nbAnmBytes(d, 2);
    TAnimationDesc e;
    ASSERT_TRUE(ReadAnm(good, &e));

    // A file that ends before its three tags are read is refused; one that
    // ends later reads zeros and empty strings for the rest, as long as its
    // frame count (3) could fit in the file.
    char const frms[] = "FRMS";
    // This is the offset just past the "FRMS" tag, where the frame count word begins.
    size_t const frames = static_cast<size_t>(std::search(good.begin(), good.end(), frms, frms + 4) - good.begin()) + 4;
    // Frame a takes its count word offset (4), six words for reg and rect (24), alpha (4),
    // transform (24), name count plus "closed" (4 + 6) and anchor count (4). Then come "knob"
    // (count 4, bytes 4, x 4, y 4) and the unnamed anchor (count 4, x 4, y 4).
    size_t const firstFrameEnd = frames + 4 + 6 * 4 + 4 + 24 + 4 + 6 + 4 + (8 + 4 + 4) + (8 + 4);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        TWords part(good.begin(), good.begin() + static_cast<long>(cut));
        TAnimationDesc r;
        // A cut exactly at the frame count reads the count as 0 and is accepted. Any earlier cut
        // loses a tag and is refused. A later cut reads a count of 3 and is accepted only once the
        // file could hold three minimal frames.
        bool const fits = cut == frames || (cut > frames && cut >= 3 * kAnmMinFrameBytes);
        EXPECT_EQ(ReadAnm(part, &r), fits) << "cut at " << cut;
    }
    {
        // Cut after the second frame's first four words: its size, alpha,
        // transform and name are missing, and so is the third frame.
        size_t const second = firstFrameEnd;
        // Keeps the second frame's four whole words (regX, regY, x, y) and two bytes of its width
        // word.
        TWords part(good.begin(), good.begin() + static_cast<long>(second + 4 * 4 + 2));
        // Only the low byte is set and the missing high bytes read as zero, so the width comes out
        // as 7.
        part[second + 4 * 4] = 7;  // half a word: its low bytes count
        TAnimationDesc r;
        ASSERT_TRUE(ReadAnm(part, &r));
        ASSERT_EQ(r.mFrames.size(), 3u);
        EXPECT_STREQ(r.mFrames[0].mName.c_str(), "closed");
        TAnimFrame const& b = r.mFrames[1];
        // The vector follows the file's order of words: registration first, then the rectangle.
        EXPECT_EQ((std::vector<int>{b.mRegX, b.mRegY, b.mX, b.mY, b.mW, b.mH}), (std::vector<int>{0, 0, 22, 0, 7, 0}));
        EXPECT_EQ(b.mAlpha, 0.0f);
        EXPECT_EQ(b.mXform[0], 0.0f);
        EXPECT_EQ(b.mName.length(), 0u);
        EXPECT_EQ(r.mFrames[2].mW, 0);
        EXPECT_EQ(r.mFrames[2].mName.length(), 0u);
        // The widths read are 20, 7 and 0, so the maximum comes from frame a alone.
        EXPECT_EQ(r.mMaxWidth, 20);
        // The "SCRP" chunk was cut away, so the three-frame default script is used.
        EXPECT_STREQ(r.mScript.c_str(), nbDefaultAnimScript(3).c_str());
    }
    {
        // A string the file ends in keeps the bytes that are there.
        TWords part(good.begin(), good.end() - 2);
        TAnimationDesc r;
        ASSERT_TRUE(ReadAnm(part, &r));
        EXPECT_STREQ(r.mScript.c_str(), "x =");
    }

    // Counts and lengths beyond what the file could hold are refused, not trusted.
    struct Lie {
        char const* what;
        size_t at;
        uint32_t value;
    };
    // With all four names empty, Header(2) has the same layout as the real file up to "FRMS", so
    // its size is the frame count's offset. That is why bare clears the names below.
    size_t frameCount = Header(2).size();
    // Past the frame count word, six words, alpha, transform, the name count and the 6 bytes of
    // "closed".
    size_t firstAnchorCount = frameCount + 4 + 6 * 4 + 4 + 24 + 4 + 6;  // after "closed"
    // 0x40000000 anchors at four bytes each would be 2^32 bytes, a product that does not fit in 32
    // bits.
    std::vector<Lie> lies = {
        {"sequence name length", 12, 0x7FFFFFFFu},
        {"frame count", frameCount, 1000000u},
        {"frame count past int", frameCount, 0x7FFFFFFFu},
        {"anchor count", firstAnchorCount, 0x40000000u},
    };
    for (Lie const& lie : lies) {
        SCOPED_TRACE(lie.what);
        // Write the lie into the file as it is laid out with empty names.
        TAnimationDesc bare = d;
        bare.mSequenceName = str();
        bare.mSource = str();
        bare.mImageFile = str();
        bare.mMaskFile = str();
        TWords w = nbAnmBytes(bare, 2);
        // Makes sure all four patched bytes lie inside the file.
        ASSERT_LT(lie.at + 4, w.size());
        for (int i = 0; i < 4; ++i)
            w[lie.at + static_cast<size_t>(i)] = static_cast<unsigned char>(lie.value >> (8 * i));
        TAnimationDesc r;
        EXPECT_FALSE(ReadAnm(w, &r));
    }

    // A wrong tag at any of the three required chunks.
    for (char const* tag : {"ANIM", "IMGN", "FRMS"}) {
        TWords w = good;
        // The first match is the chunk's own tag: no string stored before it contains these
        // letters.
        auto at = std::search(w.begin(), w.end(), tag, tag + 4);
        ASSERT_NE(at, w.end());
        *at = 'X';
        TAnimationDesc r;
        EXPECT_FALSE(ReadAnm(w, &r)) << tag;
    }
}

TEST(AnimFormat, XmlRules)
{
    std::string head = "<sequence name=\"s\" source=\"t\"><img regx=\"4\" regy=\"5\" w=\"64\" h=\"32\" name=\"i.png\"/>";
    TAnimationDesc d;
    // This one text checks several rules at once. "<other/>" is not counted as a frame, and
    // "xform" with two numbers leaves the rest at zero. A non-numeric anchor y reads as 0, and
    // empty attributes on the last frame keep the carried values.
    ASSERT_TRUE(ReadXml(head + "<framelist>"
                               "<frame x=\"1\" y=\"2\" w=\"10\" h=\"20\" xform=\"2 0 0 2 10 5\"/>"
                               "<frame w=\"5\" h=\"30\" regx=\"7\" regy=\"8\"/>"
                               "<other/>"
                               "<frame w=\"40\" alpha=\"0.25\" xform=\"1 0\"><anchor name=\"a\" x=\"1\" y=\"2\"/>"
                               "<skip/><anchor name=\"b\" x=\"-3\" y=\"x\"/></frame>"
                               "<frame name=\"last\" regx=\"\" xform=\"\"/>"
                               "</framelist></sequence>",
                        &d));
    EXPECT_EQ(d.mRegX, 4);
    EXPECT_EQ(d.mRegY, 5);
    // Four frames, because "<other/>" was skipped.
    ASSERT_EQ(d.mFrameCount, 4);
    EXPECT_EQ(d.mMaxWidth, 40);
    EXPECT_EQ(d.mMaxHeight, 30);
    std::vector<TAnimFrame> const& f = d.mFrames;
    // xform with six numbers, carried to the next frame without one.
    float scaled[6] = {2, 0, 0, 2, 10, 5};
    float partial[6] = {1, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(f[0].mXform[k], scaled[k]);
        EXPECT_EQ(f[1].mXform[k], scaled[k]);
        EXPECT_EQ(f[2].mXform[k], partial[k]);
        EXPECT_EQ(f[3].mXform[k], partial[k]);
    }
    // Registration: (0, 0) for a first frame without one, then carried.
    EXPECT_EQ(f[0].mRegX, 0);
    EXPECT_EQ(f[1].mRegX, 7);
    EXPECT_EQ(f[2].mRegX, 7);
    EXPECT_EQ(f[3].mRegY, 8);
    EXPECT_EQ(f[0].mAlpha, 1.0f);
    EXPECT_EQ(f[2].mAlpha, 0.25f);
    ASSERT_EQ(f[2].mAnchors.size(), 2u);
    EXPECT_STREQ(f[2].mAnchors[1].mName.c_str(), "b");
    EXPECT_EQ(f[2].mAnchors[1].mX, -3);
    EXPECT_EQ(f[2].mAnchors[1].mY, 0);
    EXPECT_STREQ(f[3].mName.c_str(), "last");
    EXPECT_STREQ(d.mScript.c_str(), nbDefaultAnimScript(4).c_str());

    // The script: the attribute when it is not empty, else the text.
    TAnimationDesc s1, s2;
    std::string frames = "<framelist><frame w=\"1\"/></framelist>";
    // A non-empty attribute wins over the element's text; an empty attribute falls back to the
    // text.
    EXPECT_TRUE(ReadXml(head + frames + "<script luascript=\"a()\">b()</script></sequence>", &s1));
    EXPECT_TRUE(ReadXml(head + frames + "<script luascript=\"\">b()</script></sequence>", &s2));
    EXPECT_STREQ(s1.mScript.c_str(), "a()");
    EXPECT_STREQ(s2.mScript.c_str(), "b()");
}

TEST(AnimFormat, XmlFailuresNameTheRequestedAnimation)
{
    std::string img = "<img name=\"i.png\"/>";
    std::string frames = "<framelist><frame w=\"3\"/></framelist>";
    struct Case {
        std::string text;
        char const* message;
        int frames;
    } cases[] = {
        {"<other/>", "Animation anims/door does not contain a sequence node", 0},
        {"<sequence>" + frames + "</sequence>", "Animation anims/door does not contain an img node", 1},
        {"<sequence>" + img + "<script luascript=\"s\"/></sequence>",
         "Animation anims/door does not contain a framelist node", 0},
        {"<sequence>" + img + "<framelist><x/></framelist></sequence>",
         "Animation anims/door does not contain any frames!", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        TAnimationDesc d;
        // The readers report failures on stderr, so it is captured and searched for the message.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ReadXml(c.text, &d));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // What was read stays: frames after a missing img, the script after
        // a missing framelist.
        EXPECT_EQ(d.mFrameCount, c.frames);
    }
    TAnimationDesc d;
    testing::internal::CaptureStderr();
    // The return value and the messages are ignored here; only the script read before the failure
    // matters.
    ReadXml("<sequence>" + img + "<script luascript=\"s\"/></sequence>", &d);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(d.mScript.c_str(), "s");
}

// The tool on real files: pack frames in every form, list them, refuse what
// the engine refuses.
TEST(AnimTool, PacksAndListsWhatTheEngineReads)
{
    char folder[] = "/tmp/anmtoolXXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folder holds the new directory's name afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder;
    auto writeFile = [](std::string const& path, TBytes const& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // Builds a solid frame: each pixel gets red r, no green or blue, and full alpha.
    auto frame = [](int w, int h, unsigned char r) {
        TPngSpec spec;
        spec.width = w;
        spec.height = h;
        for (int i = 0; i < w * h; ++i)
            spec.samples.insert(spec.samples.end(), {r, 0, 0, 255});
        return MakePng(spec);
    };
    writeFile(dir + "/a.png", frame(20, 30, 200));
    writeFile(dir + "/b.png", frame(8, 6, 100));
    std::string tool = std::string(NB_BIN_DIR) + "/anmtool";
    auto run = [&](std::string const& args) {
        // stdout and stderr both overwrite out.txt, so output() only ever shows the last command's
        // text.
        std::string command = tool + " " + args + " >" + dir + "/out.txt 2>&1";
        return std::system(command.c_str());
    };
    auto output = [&]() {
        std::string text;
        FILE* f = std::fopen((dir + "/out.txt").c_str(), "rb");
        char buffer[4096];
        size_t got;
        // If the file cannot be opened, f is null and the result is empty text.
        while (f && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, got);
        if (f)
            std::fclose(f);
        return text;
    };

    // a.png gets a name and an anchor. b.png gets a registration point, alpha and a transform, but
    // no name.
    std::string frames = dir + "/a.png --name first --anchor tip,3,4 " + dir +
                         "/b.png --reg 1,2 --alpha 0.5 --xform 2,0,0,2,10,5";
    std::string lastListing;
    for (char const* form : {"anm2", "xml", "zxml"}) {
        SCOPED_TRACE(form);
        // "anm2" is written as ".anm"; both "xml" and "zxml" get ".xml".
        std::string out = dir + "/walk_" + form + (std::string(form) == "anm2" ? ".anm" : ".xml");
        ASSERT_EQ(run(std::string("pack -o ") + out + " --format " + form + " --sequence walk --origin 5,6 " + frames),
                  0)
            << output();
        TAnimationDesc d;
        ASSERT_TRUE(nbToolReadAnimation(out.c_str(), &d));
        EXPECT_STREQ(d.mSequenceName.c_str(), "walk");
        EXPECT_STREQ(d.mImageFile.c_str(), (std::string("walk_") + form + ".png").c_str());
        ASSERT_EQ(d.mFrameCount, 2);
        // Registration points: the frame's centre unless given.
        EXPECT_EQ(d.mFrames[0].mRegX, 10);
        EXPECT_EQ(d.mFrames[0].mRegY, 15);
        EXPECT_EQ(d.mFrames[1].mRegX, 1);
        EXPECT_EQ(d.mFrames[1].mAlpha, 0.5f);
        EXPECT_EQ(d.mFrames[1].mXform[4], 10.0f);
        EXPECT_EQ(d.mRegX, 5);

        ASSERT_EQ(run("list " + out), 0);
        std::string listing = output();
        // Frame 0 sits at rect 1,1 and frame 1 starts at x 23, to the right of a's 20 pixels.
        EXPECT_NE(listing.find("frame 0 rect 1,1 20x30 reg 10,15 alpha 1 xform none name \"first\" anchor \"tip\" 3,4"),
                  std::string::npos)
            << listing;
        EXPECT_NE(listing.find("frame 1 rect 23,1 8x6 reg 1,2 alpha 0.5 xform 2 0 0 2 10 5 name \"\""),
                  std::string::npos)
            << listing;
        // Every form lists alike but for the sheet's name.
        size_t cut = listing.find('\n', listing.find("image"));
        std::string rest = listing.substr(cut);
        if (!lastListing.empty()) {
            EXPECT_EQ(rest, lastListing);
        }
        lastListing = rest;
    }

    // Refused: a version 1 file with alpha, a sheet outside the folder, and
    // listing a damaged file or one of another name.
    EXPECT_NE(run("pack -o " + dir + "/v1.anm --format anm1 " + frames), 0);
    EXPECT_NE(run("pack -o " + dir + "/up.anm --sheet ../up.png " + dir + "/a.png"), 0);
    // Six bytes end before the "IMGN" tag, which the reader refuses.
    writeFile(dir + "/bad.anm", TBytes{'A', 'N', 'I', 'M', 0, 0});
    writeFile(dir + "/bad.txt", TBytes{'x'});
    EXPECT_NE(run("list " + dir + "/bad.anm"), 0);
    EXPECT_NE(run("list " + dir + "/bad.txt"), 0);
    std::system(("rm -rf " + dir).c_str());
}

TEST(AnimTool, TheDemoEmberIsPacked)
{
    TAnimationDesc d;
    std::string path = std::string(NB_BIN_DIR) + "/assets/anims/ember.anm";
    ASSERT_TRUE(nbToolReadAnimation(path.c_str(), &d)) << path;
    EXPECT_GE(d.mFrameCount, 2);
    EXPECT_STREQ(d.mImageFile.c_str(), "ember.png");
    for (TAnimFrame const& f : d.mFrames) {
        // A doubled registration equals the size only for centred frames with even sizes; for
        // example, a width of 20 needs mRegX 10.
        EXPECT_EQ(f.mRegX * 2, f.mW);
        EXPECT_EQ(f.mRegY * 2, f.mH);
    }
}
