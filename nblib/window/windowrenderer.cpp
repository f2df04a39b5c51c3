/*
 * Passes each drawing call of the window system straight to the engine's renderer singleton. Every
 * method is a one-line forward. Render targets are always begun with the renderer's opaque mode,
 * and CopyPixels does nothing for a null texture.
 */
#include "nblib/window/windowrenderer.h"

#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"

namespace {

// The instance is looked up again on every call rather than kept, so each call reaches whichever
// renderer exists at that moment.
TRenderer* R()
{
    return TRenderer::GetInstance();
}

}  // namespace

bool TEngineWindowRenderer::BeginDraw(bool keepFrame)
{
    return R()->BeginDraw(keepFrame);
}

void TEngineWindowRenderer::EndDraw(bool present)
{
    R()->EndDraw(present);
}

bool TEngineWindowRenderer::BeginRenderTarget(std::shared_ptr<TTexture> const& target)
{
    return R()->BeginRenderTarget(target, TRenderer::kRenderTargetOpaque);
}

void TEngineWindowRenderer::EndRenderTarget()
{
    R()->EndRenderTarget();
}

void TEngineWindowRenderer::PushViewport(TRect const& rect)
{
    R()->PushViewport(rect);
}

void TEngineWindowRenderer::PopViewport()
{
    R()->PopViewport();
}

void TEngineWindowRenderer::GetViewport(TRect* rect)
{
    R()->GetViewport(rect);
}

void TEngineWindowRenderer::PushClippingRectangle(TURect const& rect)
{
    R()->PushClippingRectangle(rect);
}

void TEngineWindowRenderer::PopClippingRectangle()
{
    R()->PopClippingRectangle();
}

TURect TEngineWindowRenderer::GetClippingRectangle()
{
    return R()->GetClippingRectangle();
}

void TEngineWindowRenderer::FillRect(TURect const& rect, TColor const& colour)
{
    R()->FillRect(rect, colour);
}

void TEngineWindowRenderer::CopyPixels(std::shared_ptr<TTexture> const& texture)
{
    // With a texture, its own CopyPixels is called at the origin (0, 0), which matches the
    // interface's promise to copy onto the display at (0, 0).
    if (texture)
        texture->CopyPixels(0, 0, nullptr, nullptr);
}
