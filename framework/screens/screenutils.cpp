/*
 * Drawing helpers for screens: a full-screen black quad used for fades and scrims, and a guard
 * that lifts the window's clip and viewport for as long as it lives.
 */
#include "framework/screens/screenutils.h"

#include "nblib/render/renderer.h"
#include "nblib/render/vertex.h"

void nbDrawScreenQuad(float alpha)
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // Example: an alpha of 0.5 gives 127, since 255 times 0.5 is cut to a whole number.
    float const clamped = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    TColor32 const colour(0, 0, 0, static_cast<unsigned char>(255.0f * clamped));
    float const corners[4][2] = {{0, 0}, {800, 0}, {800, 600}, {0, 600}};
    unsigned short const indices[6] = {0, 1, 2, 0, 2, 3};
    TTransformedLitVert vertices[6];
    // The index list expands the four corners into two triangles, 0-1-2 and 0-2-3.
    for (int i = 0; i < 6; ++i) {
        TTransformedLitVert& v = vertices[i];
        v.x = corners[indices[i]][0];
        v.y = corners[indices[i]][1];
        v.z = 0;
        v.rhw = 0.5f;
        v.color = colour;
        v.specular = TColor32();
        v.u = v.v = 0;
    }
    renderer->SetTexture(nullptr);
    renderer->DrawVertices(TRenderer::kDrawTriangleList, TVertexSet(vertices, 6));
}

nbScreenWideDrawing::nbScreenWideDrawing(TRenderer& renderer)
    : m_renderer(renderer), m_clip(renderer.GetClippingRectangle())
{
    // The clip rectangle is read in the initializer and the viewport here, both before the pops,
    // so the destructor pushes back exactly these.
    renderer.GetViewport(&m_viewport);
    renderer.PopClippingRectangle();
    renderer.PopViewport();
}

nbScreenWideDrawing::~nbScreenWideDrawing()
{
    m_renderer.PushClippingRectangle(m_clip);
    m_renderer.PushViewport(m_viewport);
}
