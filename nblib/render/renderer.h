// TRenderer: the engine's one drawing facade. It keeps the state machine of
// a frame (draw block, render-target block, 2D or 3D mode) with its refusals,
// the clipping stack, the current and frame-capture textures, the option
// store, the frame-rate measurement and the statistics overlay, and forwards
// everything that touches the graphics library to the OpenGL display handler.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/base/matrix.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class TTexture;
class TVertexSet;
class TGLDisplayHandler;
class TTextGraphic;

// Material of lit 3D drawing: applied at once, not kept.
struct TMaterial {
    TColor mDiffuse;
    TColor mAmbient;
    TColor mSpecular;
    TColor mEmissive;
    float mPower = 0;
};

// A light; the back end keeps the pointer, so the owner keeps it alive.
struct TLight {
    int mType = 0;  // 0 directional, 1 point, 2 spot
    TColor mDiffuse;
    TColor mSpecular;
    TColor mAmbient;
    TVec3 mPosition;
    TVec3 mDirection;
    float mRange = 0;
    float mAttenuation[3] = {0, 0, 0};
    float mTheta = 0;
    float mPhi = 0;
};

// What a frame cost the driver: the draw calls really issued and the quads
// they drew (a four-vertex fan, or a quad of a batch).
struct TDrawStatistics {
    unsigned int drawCalls = 0;
    unsigned int quads = 0;
};

// Called at the start of every EndDraw when a game sets it.
extern void (*gPostDrawFunc)();

class TRenderer {
public:
    enum EBlendMode {
        kBlendNormal = 0,
        kBlendOpaque = 1,
        kBlendAdditiveAlpha = 2,
        kBlendSubtractive = 3,
        kBlendMultiplicative = 4,
    };
    enum EDrawType {
        kDrawPoints = 0,
        kDrawPointList = 1,
        kDrawLineList = 2,
        kDrawLineStrip = 3,
        kDrawTriangleList = 4,
        kDrawTriangleStrip = 5,
        kDrawTriangleFan = 6,
    };
    enum EFilteringMode { kFilterPoint = 0, kFilterLinear = 1 };
    enum ECullMode { kCullNone = 1, kCullCCW = 2, kCullCW = 3 };
    enum ERenderTargetMode {
        kRenderTargetOpaque = 0,         // copied, alpha made opaque
        kRenderTargetKeepAlpha = 1,      // copied with the alpha drawing left
        kRenderTargetComposeOpaque = 2,  // drawn over the texture's image, alpha made opaque
        kRenderTargetComposeKeepAlpha = 3,
        kRenderTargetAlphaPass = 4,      // picking: coverage into the texture's alpha
    };

    static TRenderer* GetInstance();
    // Destroys the singleton (handler first, then the data); the next
    // GetInstance makes a new one.
    static void ShutDown();
    // The singleton when it exists, without creating it.
    static TRenderer* PeekInstance() { return mInstance; }

    bool BeginDraw(bool keepFrame);
    void EndDraw(bool present);
    bool InDraw() const;
    bool In2d() const;
    bool In3d() const;
    bool Begin2d();
    bool End2d();
    bool Begin3d();
    bool End3d();

    bool BeginRenderTarget(std::shared_ptr<TTexture> target, ERenderTargetMode mode);
    void EndRenderTarget();

    bool DrawVertices(EDrawType type, TVertexSet const& vertices);
    bool DrawIndexedVertices(EDrawType type, TVertexSet const& vertices, unsigned short* indices, unsigned int count);

    void SetTexture(std::shared_ptr<TTexture> const& texture);
    // The texture last made current (null for none), without a new reference.
    TTexture* GetCurrentTexture() const;
    // The "softwaretextureculling" setting, read when a frame or render
    // target begins.
    bool SoftwareCulling() const;
    void SetBlendMode(EBlendMode mode);
    void SetFilteringMode(EFilteringMode mode);
    EFilteringMode GetFilteringMode() const;
    void SetCullMode(ECullMode mode);
    void SetMaterial(TMaterial* material);
    void SetLight(unsigned int index, TLight* light);
    void SetWorldMatrix(TMat4* matrix);
    void SetPerspectiveProjection(float zNear, float zFar, float fov, float aspect);

    void PushViewport(TRect const& rect);
    void PopViewport();
    void GetViewport(TRect* rect);

    void PushClippingRectangle(TURect const& rect);
    void PopClippingRectangle();
    void SetClippingRectangle(TURect const& rect);
    TURect GetClippingRectangle() const;

    void FillRect(TURect const& rect, TColor const& colour, std::shared_ptr<TTexture> target = nullptr);

    void SetCaptureTexture(std::shared_ptr<TTexture> texture);
    std::shared_ptr<TTexture> GetCaptureTexture() const;

    void SetOption(str key, str value);
    str GetOption(str key);
    bool GetTextureSquareFlag() const;
    void ToggleHUD();

    // Read by tests and by the overlay.
    float GetFrameRate() const;
    bool GetFrameRateOption() const;
    bool GetStatisticsFlag() const;
    // The draw calls and quads of the last frame (up to its EndDraw).
    TDrawStatistics GetDrawStatistics() const;
    // The overlay's text; null until the overlay is first drawn.
    TTextGraphic const* GetStatisticsText() const;

private:
    TRenderer();
    ~TRenderer();
    TRenderer(TRenderer const&) = delete;
    TRenderer& operator=(TRenderer const&) = delete;

    bool BeginMode(bool is3d);
    bool EndMode(bool is3d);
    void ApplyClipping(TURect const& rect);
    void DrawStatistics();

    struct TRendererData;
    static TRenderer* mInstance;
    TRendererData* mData;
    TGLDisplayHandler* mHandler;
};
