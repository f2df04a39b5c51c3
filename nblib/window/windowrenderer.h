// The drawing calls the window system makes, kept narrow so that the same
// window code draws through the engine's renderer or, in tests, into a
// recorder. Rectangles handed to FillRect are in the current viewport's
// coordinates; viewports and clipping rectangles are screen rectangles.
#pragma once

#include <memory>

#include "nblib/base/colour.h"
#include "nblib/base/rect.h"

class TTexture;

class TWindowRenderer {
public:
    virtual ~TWindowRenderer() {}
    virtual bool BeginDraw(bool keepFrame) = 0;
    virtual void EndDraw(bool present) = 0;
    virtual bool BeginRenderTarget(std::shared_ptr<TTexture> const& target) = 0;
    virtual void EndRenderTarget() = 0;
    virtual void PushViewport(TRect const& rect) = 0;
    virtual void PopViewport() = 0;
    virtual void GetViewport(TRect* rect) = 0;
    virtual void PushClippingRectangle(TURect const& rect) = 0;
    virtual void PopClippingRectangle() = 0;
    virtual TURect GetClippingRectangle() = 0;
    // An untextured fill that replaces the pixels under it.
    virtual void FillRect(TURect const& rect, TColor const& colour) = 0;
    // Copies the texture's pixels onto the display at (0, 0).
    virtual void CopyPixels(std::shared_ptr<TTexture> const& texture) = 0;
};

// The window system's drawing through the engine's renderer.
class TEngineWindowRenderer : public TWindowRenderer {
public:
    bool BeginDraw(bool keepFrame) override;
    void EndDraw(bool present) override;
    bool BeginRenderTarget(std::shared_ptr<TTexture> const& target) override;
    void EndRenderTarget() override;
    void PushViewport(TRect const& rect) override;
    void PopViewport() override;
    void GetViewport(TRect* rect) override;
    void PushClippingRectangle(TURect const& rect) override;
    void PopClippingRectangle() override;
    TURect GetClippingRectangle() override;
    void FillRect(TURect const& rect, TColor const& colour) override;
    void CopyPixels(std::shared_ptr<TTexture> const& texture) override;
};
