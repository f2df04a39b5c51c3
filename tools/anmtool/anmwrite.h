// The writing side of animation descriptions, for anmtool and for tests that
// make their fixtures: the ".anm" and XML forms of a description, frame
// images packed into one sheet, and the listing of a description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nblib/render/animfile.h"

// The ".anm" bytes of desc in version 1 or 2 (version 1 has no frame alpha).
// Without a script the file has no "SCRP" chunk, so a reader gives the
// default script.
std::vector<unsigned char> nbAnmBytes(TAnimationDesc const& desc, int version);

// The XML text of desc. Registration points and transforms are written on
// every frame that needs them to read back the same; without a script there
// is no script element.
std::string nbAnimXmlText(TAnimationDesc const& desc, bool withScript = true);

// An 8-bit RGBA image, rows from the top.
struct TToolImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

bool nbToolReadPng(char const* path, TToolImage* image);
// Writes RGBA, or grey from the alpha channel when alphaOnly is set, or
// RGB when opaque is set.
bool nbToolWritePng(char const* path, TToolImage const& image, bool alphaOnly = false, bool opaque = false);

// Places the frames on one sheet in rows of at most columns frames, in
// order, with padding transparent pixels around each; fills each frame's
// x, y, w and h and the sheet size in desc.
void nbPackSheet(std::vector<TToolImage> const& frames, int columns, int padding, TToolImage* sheet,
                 TAnimationDesc* desc);

// The description as text: a header, then one line per frame (rectangle,
// registration point, alpha, transform, name, anchors), then the script.
std::string nbAnimListing(TAnimationDesc const& desc);

// Reads a description file from a host path the way the engine chooses its
// reader: ".xml" anywhere in the name (any case) reads XML, else ".anm" the
// chunked form; any other name fails.
bool nbToolReadAnimation(char const* path, TAnimationDesc* desc);
