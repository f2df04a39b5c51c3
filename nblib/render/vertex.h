// Vertices and the vertex-set descriptor handed to the renderer.
#pragma once

#include "nblib/base/colour.h"

// A model vertex: position, normal, texture coordinates. Drawn lit.
struct TVert {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// A screen-space vertex in pixels relative to the current viewport's
// top-left corner. The reciprocal w and the specular colour are carried
// along but not used by the OpenGL back end.
struct TTransformedLitVert {
    float x, y, z, rhw;
    TColor32 color;
    TColor32 specular;
    float u, v;
};

// The same fields, in pixels of the whole display (or render target).
struct TPreScaledTransformedLitVert : TTransformedLitVert {};

// Caller-owned vertices: a kind, a pointer and a count.
class TVertexSet {
public:
    enum EKind { kVert = 0, kTransformedLit = 2, kPreScaledTransformedLit = 3 };

    TVertexSet(TVert* v, unsigned int count) : mKind(kVert), mVerts(v), mCount(count) {}
    TVertexSet(TTransformedLitVert* v, unsigned int count) : mKind(kTransformedLit), mVerts(v), mCount(count) {}
    TVertexSet(TPreScaledTransformedLitVert* v, unsigned int count)
        : mKind(kPreScaledTransformedLit), mVerts(v), mCount(count) {}

    void SetCount(unsigned int count) { mCount = count; }
    int GetKind() const { return mKind; }
    void* GetVerts() const { return mVerts; }
    unsigned int GetCount() const { return mCount; }

private:
    int mKind;
    void* mVerts;
    unsigned int mCount;
};
