// TSlider: the scroll and volume control. A rail drawn from three textures
// (a start cap, a middle piece stretched to the rail's length, an end cap)
// and a knob, a child image, placed along the rail by a value from 0 to 1.
// Dragging the knob reports every change to the parent at once; a click on
// the rail beside the knob only asks the parent to page. Scripts create it
// as the window type "Slider".
#pragma once

#include <memory>

#include "nblib/base/vec.h"
#include "nblib/window/window.h"

class TImage;
class TTexture;
struct TTransformedLitVert;

TWindow* TSliderDynamicCreate();

class TSlider : public TWindow {
public:
    TSlider();
    ~TSlider() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TSlider"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    // Clamped to 0..1; unless quiet, the parent hears of it at once.
    void SetValue(float value, bool quiet);
    float GetValue() const { return mValue; }
    void UpdateSliderPos();
    void SetSliderSize();
    void SetRailTexture(std::shared_ptr<TTexture> start, std::shared_ptr<TTexture> middle,
                        std::shared_ptr<TTexture> end);
    void SetSliderTexture(std::shared_ptr<TTexture> knob, std::shared_ptr<TTexture> rollOver);
    // Writes the piece's quad and returns its length along the rail; 0 (and
    // the vertices untouched) without a texture.
    int BuildTexture(std::shared_ptr<TTexture> const& texture, int offset, TTransformedLitVert* vertices,
                     bool stretch);
    // One quad as two triangles; transposed runs the size's y along the
    // screen's x axis.
    static void MakeQuad2d(TTransformedLitVert* vertices, TVec2 const& position, TVec2 const& size,
                           TVec2 const& extra, TVec2 const& textureScale, bool transposed, float alpha);

    bool IsHorizontal() const { return mHorizontal; }
    bool IsDragging() const { return mDragging; }
    TImage* GetKnob() const { return mKnob; }
    int GetBreadth() const { return mBreadth; }

private:
    // The knob's rectangle in the slider's client coordinates.
    TRect KnobRect() const;
    void ShowKnob(bool rollOver);
    void SendToParent(int type);
    void Listen(bool on);

    bool mDragging = false;
    bool mInitialised = false;
    TImage* mKnob;
    std::shared_ptr<TTexture> mKnobTexture;
    std::shared_ptr<TTexture> mKnobRollTexture;
    std::shared_ptr<TTexture> mRail[3];
    float mValue = 0.0f;
    float mScale = 1.0f;
    int mKnobOffset = 0;
    int mBreadth = 0;
    bool mHorizontal = false;
};
