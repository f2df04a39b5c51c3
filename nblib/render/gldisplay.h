// TGLDisplayHandler: the OpenGL 1.x fixed-function back end under the
// renderer. One exists; the renderer makes and owns it. The platform layer
// calls the display, frame and cursor operations with the context current.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/matrix.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/renderer.h"

class TTexture;
class TTextureData;
class TGLTextureData;
class TVertexSet;

struct TGLViewport {
    int x = 0, y = 0, width = 0, height = 0;
};

class TGLDisplayHandler {
public:
    static TGLDisplayHandler* CreateInstance();
    static TGLDisplayHandler* GetInstance() { return mTheHandler; }
    ~TGLDisplayHandler();

    // --- Display and options ---
    void SetDisplay(unsigned int width, unsigned int height, bool fullscreen, bool, bool, bool);
    void RebuildDisplay() {}
    void GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen) const;
    bool IsFullscreen() const;
    TPoint GetMouse() const;
    TTextureData* NewTextureData();
    bool GetTextureSquareFlag() const { return mSquareOnly; }
    bool IsSquareOnly() const { return mSquareOnly; }
    bool UsesHardwareCursors() const { return mUseHWCursors; }
    bool AvoidFillRectIf16Bit() const { return mAvoidFillRectIf16Bit; }
    void SetOption(str key, str value);
    str GetOption(str key) const;
    // The display rectangle (x, y, width, height).
    TGLViewport GetDisplayRect() const { return mDisplayRect; }

    // --- Frame ---
    bool BeginDraw(bool copyFrontBuffer);
    void EndDraw(bool full);
    void PostEndDraw(bool present);
    // Copies the finished frame into the renderer's capture texture, if any,
    // and clears it.
    void CaptureFrame();

    // --- Modes, matrices, viewports, clipping ---
    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d();
    void SetWorldMatrix(TMat4* matrix);
    void SetViewMatrix(TMat4* matrix);
    void SetProjectionMatrix(TMat4* matrix);
    void SetPerspectiveProjection(float zNear, float zFar, float fov, float aspect);
    void ApplyOrthogonalProjection();
    TMat4 GetProjectionMatrix() const { return mProjectionMatrix; }
    void PushViewport(int left, int top, int right, int bottom);
    void PopViewport();
    void SetViewport(int left, int top, int right, int bottom);
    void GetViewport(int* left, int* top, int* right, int* bottom) const;
    void SetClipRectangle(TURect const& rect);

    // --- States and drawing ---
    void SetBlendMode(TRenderer::EBlendMode mode) { mBlendMode = mode; }
    TRenderer::EBlendMode GetBlendMode() const { return mBlendMode; }
    void SetFilteringMode(TRenderer::EFilteringMode mode) { mFilteringMode = mode; }
    void ApplyBlendMode();
    void ApplyFilteringMode(bool linearMagnification, bool mipMapped);
    void ApplyTextureMapMode();
    void SetCullMode(TRenderer::ECullMode mode);
    void SetMaterial(TMaterial* material);
    void SetLight(int index, TLight* light);
    void ApplyLighting();
    void SetTexture(std::shared_ptr<TTexture> texture);
    // The storage drawn with, directly (the texture storage's own copies).
    void SetTextureData(TGLTextureData* data) { mTextureData = data; }
    TGLTextureData* GetTextureData() const { return mTextureData; }
    void DrawVertices(TRenderer::EDrawType type, TVertexSet const& vertices);
    void DrawIndexedVertices(TRenderer::EDrawType type, TVertexSet const& vertices, unsigned short* indices,
                             int indexCount);
    bool RenderTargetIsScreen() const { return !mRenderTarget; }
    static unsigned char* MakeColorArray(TColor32 const* first, unsigned int stride, unsigned int count);
    // The counts of the last frame presented or not (from one PostEndDraw to
    // the next), and of the frame under way.
    TDrawStatistics GetFrameStatistics() const { return mLastFrame; }
    TDrawStatistics GetCurrentStatistics() const { return mStatistics; }

    // --- Render targets, fills, cursor ---
    bool BeginRenderTarget(std::shared_ptr<TTexture> target, TRenderer::ERenderTargetMode mode);
    void EndRenderTarget();
    void FillRect(int left, int top, int right, int bottom, TColor const& colour, std::shared_ptr<TTexture> target);
    void SetCursor(std::shared_ptr<TTexture> cursor, TPoint hotSpot, bool hardware);
    void DrawCursor() const;
    std::shared_ptr<TTexture> const& GetCursor() const { return mCursor; }
    TPoint GetCursorHotSpot() const { return mCursorHotSpot; }

private:
    TGLDisplayHandler();
    void Draw(TRenderer::EDrawType type, TVertexSet const& vertices, unsigned short* indices, int indexCount);
    void LoadModelView();
    // The orthographic projection of the visible part of the viewport.
    void OrthoFor(TGLViewport const& viewport, bool withClip);
    bool AlphaPass() const { return mRenderTarget && mRenderTargetMode == TRenderer::kRenderTargetAlphaPass; }
    int TargetHeight() const;
    int TargetWidth() const;
    void FillOpaqueAlpha(std::shared_ptr<TTexture> const& texture);
    void CopyBackAlpha(std::shared_ptr<TTexture> const& texture);

    static TGLDisplayHandler* mTheHandler;

    std::vector<TGLViewport> mViewportStack;
    TGLViewport mViewport{0, 0, 320, 240};
    TGLViewport mDisplayRect{0, 0, 320, 240};
    TGLTextureData* mTextureData = nullptr;
    std::shared_ptr<TTexture> mCursor;
    TPoint mCursorHotSpot;
    float mOrthoFar = -1.0f;
    float mOrthoNear = 1.0f;
    TMat4 mWorldMatrix;
    TMat4 mViewMatrix;
    TMat4 mProjectionMatrix;
    bool mSquareOnly = true;
    TRenderer::EBlendMode mBlendMode = TRenderer::kBlendNormal;
    TRenderer::EFilteringMode mFilteringMode = TRenderer::kFilterLinear;
    int mWrapS = 0;
    int mWrapT = 0;
    TLight* mLights[4] = {nullptr, nullptr, nullptr, nullptr};
    TURect mClipRect;
    std::shared_ptr<TTexture> mRenderTarget;
    int mRenderTargetMode = 0;
    bool mProjectionDirty = true;
    bool mIn3d = true;
    bool mDepthWrite = false;
    bool mAvoidFillRectIf16Bit = false;
    bool mUseHWCursors = false;
    int mOptionX = 0;
    int mOptionY = 0;
    TDrawStatistics mStatistics;
    TDrawStatistics mLastFrame;
};
