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
struct TTransformedLitVert;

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
    void SetBlendMode(TRenderer::EBlendMode mode);
    TRenderer::EBlendMode GetBlendMode() const { return mBlendMode; }
    void SetFilteringMode(TRenderer::EFilteringMode mode);
    TRenderer::EFilteringMode GetFilteringMode() const { return mFilteringMode; }
    void ApplyBlendMode();
    void ApplyFilteringMode(bool linearMagnification, bool mipMapped);
    void ApplyTextureMapMode();
    void SetCullMode(TRenderer::ECullMode mode);
    void SetMaterial(TMaterial* material);
    void SetLight(int index, TLight* light);
    void ApplyLighting();
    void SetTexture(std::shared_ptr<TTexture> const& texture);
    // The storage drawn with, directly (the texture storage's own copies).
    void SetTextureData(TGLTextureData* data);
    TGLTextureData* GetTextureData() const { return mTextureData; }
    void DrawVertices(TRenderer::EDrawType type, TVertexSet const& vertices);
    void DrawIndexedVertices(TRenderer::EDrawType type, TVertexSet const& vertices, unsigned short* indices,
                             int indexCount);
    bool RenderTargetIsScreen() const { return !mRenderTarget; }
    static unsigned char* MakeColorArray(TColor32 const* first, unsigned int stride, unsigned int count);
    // Quads (four-vertex fans of screen-space vertices drawn in 2D) that
    // follow one another with the same texture, blend, filtering, wrap,
    // clipping, viewport and render target go into one batch, drawn with one
    // call when any of these changes, another kind of drawing comes, pixels
    // are read or written, or the frame ends. The order of drawing and every
    // pixel are those of drawing each quad at once, which is what the
    // handler does with batching off.
    void SetBatching(bool on);
    bool IsBatching() const { return mBatching; }
    // Draws the quads batched so far.
    void Flush();
    // Batches count quads of caller-made vertices under the current state,
    // as count four-vertex fans would be: quad q's fan is
    // v[q * stride + corner[i]] for i = 0..3. False, with nothing batched,
    // where a fan would not be batched (batching off, or not in 2D).
    bool AppendQuads(TTransformedLitVert const* v, unsigned int count, unsigned int stride,
                     unsigned char const (&corner)[4]);
    // A batched vertex: position, texture coordinates, colour bytes.
    struct TBatchVert {
        float x, y, z, u, v;
        unsigned char rgba[4];
    };
    // Room for up to count quads at the end of the batch, under the current
    // state, for a caller that makes its vertices in the batch's own form:
    // four per quad, in the order of its fan. CommitQuads(n) then keeps the
    // first n quads written; nothing may be drawn in between (the room is
    // then no longer the batch's end). Null, with nothing batched, where
    // quads would not be batched.
    TBatchVert* ReserveQuads(unsigned int count);
    void CommitQuads(unsigned int count);
    // Upright squares of a whole texture drawn as point sprites: one vertex
    // each (x, y, z the centre, u the side in pixels, v unused, the colour),
    // with the texture over each square as a quad would lay it. The driver
    // then shades a quarter of the vertices and sets up one primitive where a
    // quad takes two. Drawn at once, after the batch, under the current
    // state. False, with nothing drawn, where squares of that side cannot be
    // drawn this way (see GetPointSpriteSides): the caller draws quads.
    bool DrawPointSprites(TBatchVert const* v, unsigned int count);
    // The sides DrawPointSprites takes now: a square of side s is drawn as a
    // point when low <= s <= high. Empty (high < low) outside 2D on the
    // screen with the batch on and the plain projection, or where the driver
    // has no per-vertex point sizes.
    void GetPointSpriteSides(float* low, float* high);
    // The quads batched and not yet drawn (for tests).
    TBatchVert const* GetBatchedVertices() const { return mBatch.data(); }
    unsigned int GetBatchedQuadCount() const { return mBatchQuads; }
    // Forgets the GL state the handler set last (it is set again at the next
    // draw): for code that sets GL state of its own.
    void ForgetGLState();
    // Before code outside the handler reads, writes or sets up GL: the batch
    // drawn and the state forgotten.
    static void BeforeDirectGL();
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
    enum { kArrayVertex = 1, kArrayTexCoord = 2, kArrayColour = 4, kArrayNormal = 8 };

    TGLDisplayHandler();
    void Draw(TRenderer::EDrawType type, TVertexSet const& vertices, unsigned short* indices, int indexCount);
    bool In2d() const;
    // Texturing, binding, filtering and wrap for a draw; true when texturing
    // was forced on for an untextured draw of the alpha pass (the combiner
    // then goes back to modulate after the draw).
    bool ApplyTexturing(bool untextured);
    void SetTexturing(bool on);
    bool ApplyBatchState(TBatchVert const* v);
    void SetLighting(bool on);
    void SetClientArrays(int arrays);
    void SetTextureParameter(TGLTextureData* storage, unsigned int name, int value);
    void LoadModelView();
    // The orthographic projection of the visible part of the viewport.
    void OrthoFor(TGLViewport const& viewport, bool withClip);
    bool AlphaPass() const { return mRenderTarget && mRenderTargetMode == TRenderer::kRenderTargetAlphaPass; }
    int TargetHeight() const;
    int TargetWidth() const;
    // Full screen: the frame drawn in the drawable's bottom-left corner is
    // kept as a texture and shown scaled into the letterbox, black around.
    void PresentScaled(int x, int y, int width, int height, int drawableWidth, int drawableHeight);
    // Draws the kept frame into the rectangle (top-left origin) of a view.
    void DrawKeptFrame(int x, int y, int width, int height, int viewWidth, int viewHeight, bool smooth);
    void FillOpaqueAlpha(std::shared_ptr<TTexture> const& texture);
    void CopyBackAlpha(std::shared_ptr<TTexture> const& texture);

    static TGLDisplayHandler* mTheHandler;

    unsigned int mKeptFrame = 0;  // the GL texture of the last frame shown scaled
    int mKeptWidth = 0;           // its size (powers of two)
    int mKeptHeight = 0;
    bool mFrameKept = false;      // the last frame shown was scaled and kept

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

    bool mIn2d = false;
    bool mBatching = true;
    std::vector<TBatchVert> mBatch;
    unsigned int mBatchQuads = 0;
    std::vector<unsigned int> mQuadIndices;
    // GL state as the handler last set it; -1 (or kUnknown) when not known.
    int mGLBlend = -1;
    int mGLTexturing = -1;
    int mGLLighting = -1;
    int mGLArrays = -1;
    // The vertex program that takes a point's side from its first texture
    // coordinate; 0 before it is made, kNoProgram where it cannot be.
    unsigned int mPointProgram = 0;
    static constexpr unsigned int kNoProgram = ~0u;
    float mPointSideMax = 0;
    unsigned int mGLTexture = kUnknownTexture;
    static constexpr unsigned int kUnknownTexture = ~0u;
};
