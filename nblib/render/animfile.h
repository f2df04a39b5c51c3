// Animation descriptions: the record that describes an image sheet cut into
// frames, and the readers of its two file forms, the chunked ".anm" file and
// the XML file.
//
// The ".anm" file is a run of 32-bit little-endian words with no chunk
// lengths: "ANIM", a reserved word, the version (1 or 2), the sequence name
// and source; "IMGN", the registration point, the sheet size, four reserved
// words (version 1 only), the image and mask names; "FRMS", the frame count
// and per frame the registration point, x, y, w, h, the alpha (version 2 and
// up), six transform floats, the name and the anchors (count, then x, y,
// name each); finally an optional "SCRP" with the frame script. A string is
// a signed byte count and that many bytes; a count of 0 or less is the empty
// string and nothing follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nblib/base/matrix.h"
#include "nblib/base/str.h"

// The first transform component of a frame that has no transform
// (bit pattern 0xCB189680).
constexpr float kNoFrameTransform = -10000000.0f;

// The least number of bytes one frame and one anchor take in an ".anm"
// file: a count that would need more than the whole file is refused.
constexpr unsigned int kAnmMinFrameBytes = 56;
constexpr unsigned int kAnmMinAnchorBytes = 12;

struct TAnimAnchor {
    str mName;
    int mX = 0;
    int mY = 0;
};

struct TAnimFrame {
    str mName;
    int mX = 0, mY = 0, mW = 0, mH = 0;
    // The anchor of the frame, from the rectangle's top-left corner.
    int mRegX = 0, mRegY = 0;
    // a, b, c, d, tx, ty: rows (a, b, 0), (c, d, 0), (tx, ty, 1).
    float mXform[6] = {kNoFrameTransform, 0, 0, 0, 0, 0};
    float mAlpha = 1.0f;
    std::vector<TAnimAnchor> mAnchors;

    bool HasTransform() const { return mXform[0] != kNoFrameTransform; }
    // The transform as a matrix for row vectors.
    TMat3 Transform() const
    {
        return TMat3(mXform[0], mXform[1], 0, mXform[2], mXform[3], 0, mXform[4], mXform[5], 1);
    }
};

struct TAnimationDesc {
    str mSequenceName;
    str mSource;
    str mImageFile;
    str mMaskFile;
    int mRegX = 0, mRegY = 0;
    int mSheetWidth = 0, mSheetHeight = 0;
    std::vector<TAnimFrame> mFrames;
    int mFrameCount = 0;
    // The largest frame width and height, from 0 up.
    int mMaxWidth = 0, mMaxHeight = 0;
    str mScript;

    // Sets the frame count and the largest sizes from the frames.
    void Measure();
};

// The script an animation without one gets: a delay of 60 and the frame
// numbers 1 to count.
str nbDefaultAnimScript(int frameCount);

// Reads the ".anm" resource into desc. A file that ends early reads zeros
// and empty strings for what is missing. False when a tag is wrong (or
// missing) or a count or length is larger than the whole file could hold;
// what was read before stays in desc. A file without "SCRP" gets the
// default script.
bool nbReadAnimationAnm(char const* file, TAnimationDesc* desc);
// The same from bytes in memory.
bool nbReadAnimationAnm(unsigned char const* data, size_t size, TAnimationDesc* desc);

// Reads the XML resource (plain or "ZXML"-packed) into desc. requested is the
// name the animation was asked for, used in the messages. False when the file
// cannot be read or lacks the sequence, img or framelist element or frames;
// the rest of the file is still read.
bool nbReadAnimationXml(char const* file, str const& requested, TAnimationDesc* desc);
// The same from XML text (or a container) in memory.
bool nbReadAnimationXml(char const* data, size_t size, str const& requested, TAnimationDesc* desc);
