#include "nblib/render/particlerenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/base/config.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/render/vertex.h"
#include "nblib/script/luabind.h"

namespace {

// One corner of a quad: offset from the centre in quad sizes, and the
// texture corner.
struct Corner {
    float ox, oy, u, v;
};
Corner const kIndexedCorners[4] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
Corner const kPlainCorners[6] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1},
                                 {0.5f, -0.5f, 1, 0},  {0.5f, 0.5f, 1, 1},  {-0.5f, 0.5f, 0, 1}};

// The corners as the renderer's quad batch takes them, a fan from the top
// right round: top right, bottom right, bottom left, top left. Its two
// triangles are the two each form above makes (they share the top-right to
// bottom-left diagonal).
Corner const kFanCorners[4] = {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 1}, {-0.5f, 0.5f, 0, 1}, {-0.5f, -0.5f, 0, 0}};

float const kPrototype[T2dParticleRenderer::kPrototypeSize] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};

// One quad's vertices from its centre, the products of its half-extents and
// its up vector, and its texture rectangle; the corner table is fixed per
// form, so each form is its own straight run of stores.
template <int V>
void WriteQuad(TTransformedLitVert* out, Corner const (&corners)[V], float cx, float cy, float z, float const (&s)[4],
               TColor32 colour, float u0, float v0, float u1, float v1)
{
    for (int j = 0; j < V; ++j, ++out) {
        Corner const& c = corners[j];
        out->x = cx - s[0] * c.ox - s[1] * c.oy;
        out->y = cy - s[2] * c.oy + s[3] * c.ox;
        out->z = z;
        out->color = colour;
        // Written every time: another renderer may have left frame
        // coordinates here.
        out->u = c.u == 0 ? u0 : u1;
        out->v = c.v == 0 ? v0 : v1;
    }
}

// The same quad straight into the batch: the same sums per corner, so the
// same values as the lists would give.
void WriteBatchQuad(TGLDisplayHandler::TBatchVert* out, float cx, float cy, float z, float const (&s)[4],
                    unsigned char const (&rgba)[4], float u0, float v0, float u1, float v1)
{
    for (int j = 0; j < 4; ++j, ++out) {
        Corner const& c = kFanCorners[j];
        out->x = cx - s[0] * c.ox - s[1] * c.oy;
        out->y = cy - s[2] * c.oy + s[3] * c.ox;
        out->z = z;
        out->u = c.u == 0 ? u0 : u1;
        out->v = c.v == 0 ? v0 : v1;
        out->rgba[0] = rgba[0];
        out->rgba[1] = rgba[1];
        out->rgba[2] = rgba[2];
        out->rgba[3] = rgba[3];
    }
}

// Indexed quads address their vertices with 16 bits: pools whose buffer
// would hold more vertices are drawn as plain triangle lists.
constexpr long kMaxIndexedVertices = 65536;

// The vertex buffer and index list every 2D particle renderer draws from.
struct SharedBuffer {
    std::vector<TTransformedLitVert> vertices;
    std::vector<unsigned short> indices;
    int vertsPerQuad = 0;
    int instances = 0;
};
SharedBuffer gShared;
// The point vertices of the last system drawn as points, and the quads of
// its particles that went as quads.
std::vector<TGLDisplayHandler::TBatchVert> gPoints;
std::vector<TGLDisplayHandler::TBatchVert> gEdgeQuads;

// True when a quad edge at this coordinate is at least a few steps of the
// driver's sub-pixel grid (1/256) from the centres of the pixels (at halves:
// the viewport is placed on whole pixels).
bool ClearOfPixelCentres(float edge)
{
    constexpr float kSlack = 4.0f / 256.0f;
    float const f = edge - std::floor(edge);
    return std::fabs(f - 0.5f) > kSlack;
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer()
{
    for (int i = 0; i < kPrototypeSize; ++i)
        mPrototype[i] = kPrototype[i];
    mPlainVertices = std::atoi(TConfig::GetConfig(TConfig::kBrokenIndexedVerts, "0").c_str()) != 0;
    ++gShared.instances;
}

T2dParticleRenderer::~T2dParticleRenderer()
{
    if (--gShared.instances == 0) {
        std::vector<TTransformedLitVert>().swap(gShared.vertices);
        std::vector<unsigned short>().swap(gShared.indices);
        gShared.vertsPerQuad = 0;
    }
}

str T2dParticleRenderer::GetLuaInitString()
{
    return "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
           "pFrame = Allocate(1);\n";
}

void T2dParticleRenderer::SetTexture(std::shared_ptr<TTexture> texture)
{
    mTexture = texture;
    if (mTexture)
        mQuadSize = TVec2(static_cast<float>(mTexture->GetWidth()), static_cast<float>(mTexture->GetHeight()));
}

void T2dParticleRenderer::SetRendererOption(str name, float const (&values)[4])
{
    if (name == "blendmode")
        mBlendMode = LuaBind::ToUnsigned(values[0]);
}

TTransformedLitVert const* T2dParticleRenderer::GetSharedVertices() { return gShared.vertices.data(); }
unsigned int T2dParticleRenderer::GetSharedVertexCount() { return static_cast<unsigned int>(gShared.vertices.size()); }
unsigned short const* T2dParticleRenderer::GetSharedIndices()
{
    return gShared.indices.empty() ? nullptr : gShared.indices.data();
}
int T2dParticleRenderer::GetInstanceCount() { return gShared.instances; }

bool T2dParticleRenderer::Reserve(int poolSize, int vertsPerQuad)
{
    size_t const needed = static_cast<size_t>(poolSize) * static_cast<size_t>(vertsPerQuad);
    if (needed <= gShared.vertices.size() && vertsPerQuad == gShared.vertsPerQuad)
        return true;
    // A buffer of the other form is rebuilt too: its corners would be wrong.
    size_t const size = 2 * static_cast<size_t>(poolSize) * static_cast<size_t>(vertsPerQuad);
    std::vector<TTransformedLitVert>().swap(gShared.vertices);
    std::vector<unsigned short>().swap(gShared.indices);
    gShared.vertsPerQuad = 0;
    gShared.vertices.assign(size, TTransformedLitVert{});
    Corner const* corners = vertsPerQuad == 6 ? kPlainCorners : kIndexedCorners;
    for (size_t i = 0; i < size; ++i) {
        TTransformedLitVert& vertex = gShared.vertices[i];
        vertex.rhw = 0.5f;
        vertex.specular = TColor32(0xFFFFFFFFu);
        vertex.u = corners[i % static_cast<size_t>(vertsPerQuad)].u;
        vertex.v = corners[i % static_cast<size_t>(vertsPerQuad)].v;
    }
    if (vertsPerQuad == 4) {
        size_t const quads = 2 * static_cast<size_t>(poolSize);
        gShared.indices.resize(quads * 6);
        for (size_t q = 0; q < quads; ++q) {
            unsigned short const b = static_cast<unsigned short>(q * 4);
            unsigned short* out = &gShared.indices[q * 6];
            out[0] = b;
            out[1] = static_cast<unsigned short>(b + 1);
            out[2] = static_cast<unsigned short>(b + 2);
            out[3] = static_cast<unsigned short>(b + 1);
            out[4] = static_cast<unsigned short>(b + 3);
            out[5] = static_cast<unsigned short>(b + 2);
        }
    }
    gShared.vertsPerQuad = vertsPerQuad;
    return true;
}

void T2dParticleRenderer::Draw(TVec3 const& origin, float alpha, std::list<float*> const& particles, int poolSize)
{
    if (poolSize <= 0)
        return;
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->SetTexture(mTexture);
    renderer->SetBlendMode(static_cast<TRenderer::EBlendMode>(mBlendMode));

    // Quads go straight into the renderer's batch where it takes them: one
    // draw for the system (and for the systems of the same texture and
    // blend around it), nothing copied on the way. Elsewhere the shared
    // buffer is filled in the form the configuration asks for and drawn as
    // it is.
    unsigned int const most = static_cast<unsigned int>(std::min<size_t>(particles.size(), static_cast<size_t>(poolSize)));
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    if (handler && DrawAsPoints(*handler, origin, alpha, particles, poolSize, most)) {
        renderer->SetBlendMode(TRenderer::kBlendNormal);
        return;
    }
    TGLDisplayHandler::TBatchVert* batch = handler ? handler->ReserveQuads(most) : nullptr;
    if (batch) {
        int const drawn = MakeQuads(origin, alpha, particles, poolSize,
                                    [&](float cx, float cy, float z, float const (&s)[4], TColor32 colour, float u0,
                                        float v0, float u1, float v1) {
                                        unsigned char const rgba[4] = {colour.Red(), colour.Green(), colour.Blue(),
                                                                       colour.Alpha()};
                                        WriteBatchQuad(batch, cx, cy, z, s, rgba, u0, v0, u1, v1);
                                        batch += 4;
                                        return true;
                                    });
        handler->CommitQuads(static_cast<unsigned int>(drawn));
    } else {
        bool const plain = mPlainVertices || 8L * poolSize > kMaxIndexedVertices;
        Reserve(poolSize, plain ? 6 : 4);
        TTransformedLitVert* out = gShared.vertices.data();
        int const drawn = MakeQuads(origin, alpha, particles, poolSize,
                                    [&](float cx, float cy, float z, float const (&s)[4], TColor32 colour, float u0,
                                        float v0, float u1, float v1) {
                                        if (plain) {
                                            WriteQuad(out, kPlainCorners, cx, cy, z, s, colour, u0, v0, u1, v1);
                                            out += 6;
                                        } else {
                                            WriteQuad(out, kIndexedCorners, cx, cy, z, s, colour, u0, v0, u1, v1);
                                            out += 4;
                                        }
                                        return true;
                                    });
        unsigned int const n = static_cast<unsigned int>(drawn * (plain ? 6 : 4));
        TVertexSet set(gShared.vertices.data(), n);
        if (plain)
            renderer->DrawVertices(TRenderer::kDrawTriangleList, set);
        else
            renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, set, gShared.indices.data(), n / 4 * 6);
    }
    renderer->SetBlendMode(TRenderer::kBlendNormal);
}

bool T2dParticleRenderer::DrawAsPoints(TGLDisplayHandler& handler, TVec3 const& origin, float alpha,
                                       std::list<float*> const& particles, int poolSize, unsigned int most)
{
    // Squares of the whole texture only: frames of a sheet and oblong
    // textures need their quads.
    if (!mTexture || mTexture->IsKindOf(TAnimatedTexture::ClassId()) || !(mQuadSize.x == mQuadSize.y))
        return false;
    float low = 1, high = 0;
    handler.GetPointSpriteSides(&low, &high);
    if (high < low)
        return false;
    if (gPoints.size() < most)
        gPoints.resize(std::max<size_t>(most, 2 * gPoints.size()));
    // Added light is the same in any order: there a particle the points
    // would not draw exactly goes as a quad after them. Other blends keep
    // the order, all points or all quads.
    bool const anyOrder = mBlendMode == TRenderer::kBlendAdditiveAlpha;
    if (anyOrder && gEdgeQuads.size() < 4 * static_cast<size_t>(most))
        gEdgeQuads.resize(std::max<size_t>(4 * static_cast<size_t>(most), 2 * gEdgeQuads.size()));
    TGLDisplayHandler::TBatchVert* out = gPoints.data();
    TGLDisplayHandler::TBatchVert* quads = gEdgeQuads.data();
    // Every particle must be an upright square (its up vector straight up,
    // at most scaled) of a side the points take; the first that is not
    // sends the whole system back to quads.
    int const drawn = MakeQuads(
        origin, alpha, particles, poolSize,
        [&](float cx, float cy, float z, float const (&s)[4], TColor32 colour, float u0, float v0, float u1,
            float v1) {
            float const side = -s[0];
            if (!(s[1] == 0 && s[3] == 0 && s[2] == s[0] && side >= low && side <= high))
                return false;
            // The edges of the quad, as its corners have them. The driver
            // places a point's edges from its centre and side, which can
            // differ from the quad's by a step of its sub-pixel grid: an edge
            // that near a pixel's centre would take or leave that row.
            float const left = cx - s[0] * -0.5f - s[1] * -0.5f;
            float const right = cx - s[0] * 0.5f - s[1] * -0.5f;
            float const top = cy - s[2] * -0.5f + s[3] * -0.5f;
            float const bottom = cy - s[2] * 0.5f + s[3] * -0.5f;
            if (!ClearOfPixelCentres(left) || !ClearOfPixelCentres(right) || !ClearOfPixelCentres(top) ||
                !ClearOfPixelCentres(bottom)) {
                if (!anyOrder)
                    return false;
                unsigned char const rgba[4] = {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
                WriteBatchQuad(quads, cx, cy, z, s, rgba, u0, v0, u1, v1);
                quads += 4;
                return true;
            }
            out->x = (left + right) * 0.5f;
            out->y = (top + bottom) * 0.5f;
            out->z = z;
            out->u = right - left;
            out->v = 0;
            out->rgba[0] = colour.Red();
            out->rgba[1] = colour.Green();
            out->rgba[2] = colour.Blue();
            out->rgba[3] = colour.Alpha();
            ++out;
            return true;
        });
    if (drawn < 0 || !handler.DrawPointSprites(gPoints.data(), static_cast<unsigned int>(out - gPoints.data())))
        return false;
    unsigned int const edgeQuads = static_cast<unsigned int>((quads - gEdgeQuads.data()) / 4);
    if (edgeQuads > 0) {
        if (TGLDisplayHandler::TBatchVert* batch = handler.ReserveQuads(edgeQuads)) {
            std::copy(gEdgeQuads.data(), quads, batch);
            handler.CommitQuads(edgeQuads);
        }
    }
    return true;
}

template <class Emit>
int T2dParticleRenderer::MakeQuads(TVec3 const& origin, float alpha, std::list<float*> const& particles, int poolSize,
                                   Emit emit) const
{
    // An animated texture: texture coordinates from its frame rectangles,
    // and with "animatedparticles" each quad fitted to its frame.
    TAnimatedTexture const* frames = nullptr;
    if (mTexture && mTexture->IsKindOf(TAnimatedTexture::ClassId()))
        frames = static_cast<TAnimatedTexture const*>(mTexture.get());
    float sheetW = 0, sheetH = 0;
    bool fit = false;
    TRect r0;
    TPoint p0;
    if (frames) {
        auto const internal = mTexture->GetInternalSize();
        sheetW = static_cast<float>(internal.first);
        sheetH = static_cast<float>(internal.second);
        fit = std::atoi(TConfig::GetConfig(TConfig::kAdjustAnimatedParticles, "0").c_str()) != 0;
        r0 = frames->GetFrameRect(0);
        p0 = frames->GetRegistrationPoint(0);
    }

    TVec3 const d(origin.x - 0.5f, origin.y - 0.5f, origin.z);
    int drawn = 0;
    TParticlePrefetch ahead(particles, kPrototypeSize);
    for (float const* p : particles) {
        if (drawn == poolSize)
            break;
        ahead.Step();
        float const scale = p[kScale];
        float cx = p[kPosition] + d.x;
        float cy = p[kPosition + 1] + d.y;
        float quadW = mQuadSize.x;
        float quadH = mQuadSize.y;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (frames) {
            int const f = LuaBind::ToInt(p[kFrame]);
            TRect const rect = frames->GetFrameRect(f);
            if (sheetW > 0 && sheetH > 0) {
                u0 = static_cast<float>(rect.left) / sheetW;
                v0 = static_cast<float>(rect.top) / sheetH;
                u1 = static_cast<float>(rect.right) / sheetW;
                v1 = static_cast<float>(rect.bottom) / sheetH;
            }
            if (fit) {
                // A frame that does not exist has an empty rectangle and
                // draws nothing.
                TPoint const pf = frames->GetRegistrationPoint(f);
                int const w = rect.right - rect.left, h = rect.bottom - rect.top;
                int const w0 = r0.right - r0.left, h0 = r0.bottom - r0.top;
                cx += static_cast<float>(p0.x - pf.x) * scale + static_cast<float>((w - w0) / 2) * scale;
                cy += static_cast<float>(p0.y - pf.y) * scale + static_cast<float>((h - h0) / 2) * scale;
                quadW = static_cast<float>(w);
                quadH = static_cast<float>(h);
            }
        }
        float const sx = quadW * scale;
        float const sy = quadH * scale;
        float const upX = p[kUp];
        float const upY = p[kUp + 1];
        TColor32 colour(TColor{p[kColor], p[kColor + 1], p[kColor + 2], p[kColor + 3]});
        // A draw alpha of 1 leaves every byte as it is.
        if (alpha != 1.0f)
            colour.SetAlpha(static_cast<unsigned char>(LuaBind::ToInt(static_cast<float>(colour.Alpha()) * alpha) & 0xFF));
        float const products[4] = {sx * upY, sy * upX, sy * upY, sx * upX};
        if (!emit(cx, cy, d.z, products, colour, u0, v0, u1, v1))
            return -1;
        ++drawn;
    }
    return drawn;
}
