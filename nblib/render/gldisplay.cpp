/*
 * Implements the renderer's display back end on fixed-function OpenGL. A single handler keeps its
 * own belief of GL's state (blend, texturing, lighting, client arrays, bound texture) to skip
 * redundant calls, and ForgetGLState throws that belief away whenever other code may have touched
 * GL. Textured 2D quads drawn as four-vertex fans are queued in mBatch and drawn together by
 * Flush; every change that would alter queued quads flushes first. Render targets are drawn into
 * the top-left region of the back buffer and copied into their texture at EndRenderTarget. A
 * presented frame may be kept in a texture and scaled into a letterbox.
 */
#include "nblib/render/gldisplay.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "nblib/base/clock.h"
#include "nblib/base/debug.h"
#include "nblib/platform/framerate.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/rendertarget.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "nblib/render/vertex.h"

// Set by CreateInstance and cleared by the destructor; BeforeDirectGL reaches the handler through
// it.
TGLDisplayHandler* TGLDisplayHandler::mTheHandler = nullptr;

namespace {

TPlatformData* PlatformData()
{
    TPlatform* platform = TPlatform::GetInstance();
    // Null when no platform exists, in which case callers fall back to their defaults: not
    // fullscreen, a default mouse point, and no presentation.
    return platform ? platform->GetPlatformData() : nullptr;
}

TRect RectOf(TGLViewport const& v)
{
    // Turns x, y, width and height into left, top, right and bottom edges.
    return TRect{v.x, v.y, v.x + v.width, v.y + v.height};
}

TRect RectOf(TURect const& r)
{
    return TRect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                 static_cast<int>(r.bottom)};
}

void SetCombiner(GLint rgbMode)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgbMode);
}

GLenum PrimitiveOf(TRenderer::EDrawType type)
{
    switch (type) {
    case TRenderer::kDrawLineList: return GL_LINES;
    case TRenderer::kDrawLineStrip: return GL_LINE_STRIP;
    case TRenderer::kDrawTriangleList: return GL_TRIANGLES;
    case TRenderer::kDrawTriangleStrip: return GL_TRIANGLE_STRIP;
    case TRenderer::kDrawTriangleFan: return GL_TRIANGLE_FAN;
    // Any type without a case, point lists included, is drawn as GL points.
    default: return GL_POINTS;
    }
}

// The handedness change between the engine's 3D space and GL's.
TMat4 Handedness()
{
    // Half a turn about Y, then a Z flip; LoadModelView applies the same two steps to the
    // model-view in 3D.
    TMat4 m;
    m.RotateY(static_cast<float>(M_PI));
    m.Scale(1, 1, -1);
    return m;
}

void Colour4(GLenum face, GLenum what, TColor const& c)
{
    GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(face, what, v);
}

}  // namespace

TGLDisplayHandler* TGLDisplayHandler::CreateInstance()
{
    // The software GL driver bins each frame's triangles in memory that it
    // frees when the frame is drawn. Given back to the system at once, that
    // memory was faulted in again page by page the next frame (thousands of
    // faults a frame with many quads, most of the main thread's time): the
    // C library keeps freed memory of this order for reuse instead.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Together with the line above, requests under 32 MiB come from the heap rather than separate
    // mappings, and the heap's free top is given back only once more than 128 MiB is free there.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mTheHandler = new TGLDisplayHandler();
    return mTheHandler;
}

TGLDisplayHandler::TGLDisplayHandler() = default;

TGLDisplayHandler::~TGLDisplayHandler()
{
    // The global is cleared only when it points at this handler, so destroying some other handler
    // leaves the registered one in place.
    if (mTheHandler == this)
        mTheHandler = nullptr;
    if (mKeptFrame) {
        GLuint name = mKeptFrame;
        glDeleteTextures(1, &name);
    }
    // kNoProgram marks a point program that could not be built, so only a real program name is
    // deleted.
    if (mPointProgram != 0 && mPointProgram != kNoProgram) {
        glDeleteProgram(mPointProgram);
    }
    TRenderTargetBuffer::Get().Release();
    TNbMiniVecDraw::ReleaseAtlases();
}

// --- Display and options ---

void TGLDisplayHandler::SetDisplay(unsigned int width, unsigned int height, bool, bool, bool, bool)
{
    // Near 1 and far -1 are the depth bounds every glOrtho here uses; 2D vertices at z 0.1, as
    // CreateVertsFromRect writes them, fall inside them.
    mOrthoFar = -1.0f;
    mOrthoNear = 1.0f;
    mDisplayRect = TGLViewport{0, 0, static_cast<int>(width), static_cast<int>(height)};
    // Pushing the viewport makes the display the bottom entry of the viewport stack, which
    // PopViewport never removes as a current viewport.
    PushViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
    TMat4 identity;
    SetWorldMatrix(&identity);
    SetViewMatrix(&identity);
    // 0.7853982 radians is a 45-degree field; an aspect of 0 lets SetPerspectiveProjection take it
    // from the visible rectangle.
    SetPerspectiveProjection(0.1f, 1000.0f, 0.7853982f, 0.0f);
    GLfloat ambient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    TMaterial material;
    material.mDiffuse = TColor{1, 1, 1, 1};
    material.mAmbient = TColor{0.5f, 0.5f, 0.5f, 1};
    material.mSpecular = TColor{1, 1, 1, 1};
    material.mEmissive = TColor{0, 0, 0, 1};
    material.mPower = 1.0f;
    SetMaterial(&material);
    glPolygonMode(GL_FRONT, GL_FILL);
    // Scissoring stays on from here on; SetClipRectangle and the draws only move the scissor box.
    glEnable(GL_SCISSOR_TEST);
    glDepthFunc(GL_LEQUAL);
}

void TGLDisplayHandler::GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen) const
{
    // Each output pointer may be null and is then skipped.
    if (width)
        *width = static_cast<unsigned int>(mDisplayRect.width);
    if (height)
        *height = static_cast<unsigned int>(mDisplayRect.height);
    if (fullscreen)
        *fullscreen = IsFullscreen();
}

bool TGLDisplayHandler::IsFullscreen() const
{
    TPlatformData* data = PlatformData();
    return data && data->IsFullscreen();
}

TPoint TGLDisplayHandler::GetMouse() const
{
    TPlatformData* data = PlatformData();
    return data ? data->GetMouse() : TPoint();
}

TTextureData* TGLDisplayHandler::NewTextureData()
{
    return new TGLTextureData();
}

void TGLDisplayHandler::SetOption(str key, str value)
{
    // Unknown keys are ignored. x and y are stored, but GetOption returns an empty string for
    // them, as it does for any key it does not know.
    if (key == str("x"))
        mOptionX = value.to_int();
    else if (key == str("y"))
        mOptionY = value.to_int();
    else if (key == str("texture_rectangle"))
        mSquareOnly = value.to_int() == 0;
    else if (key == str("avoid_fillrect_if_16bit"))
        mAvoidFillRectIf16Bit = value == str("true");
    else if (key == str("mac_use_hw_cursors"))
        mUseHWCursors = value == str("1");
}

str TGLDisplayHandler::GetOption(str key) const
{
    if (key == str("texture_rectangle"))
        return str(mSquareOnly ? "0" : "1");
    if (key == str("avoid_fillrect_if_16bit"))
        return str(mAvoidFillRectIf16Bit ? "true" : "false");
    if (key == str("mac_use_hw_cursors"))
        return str(mUseHWCursors ? "1" : "0");
    return str();
}

// --- Frame ---

bool TGLDisplayHandler::BeginDraw(bool copyFrontBuffer)
{
    // Anything may have touched GL between frames.
    Flush();
    // The tracked state is reset after the flush, so the flush still uses the last frame's known
    // state.
    ForgetGLState();
    // copyFrontBuffer asks for the previous frame as the starting picture. When PostEndDraw
    // presented a scaled copy, that copy's texture is the source; otherwise the front buffer is.
    if (copyFrontBuffer && mFrameKept) {
        // The front buffer holds the scaled picture: the frame comes back
        // from the kept texture, pixel for pixel.
        DrawKeptFrame(0, 0, mDisplayRect.width, mDisplayRect.height, mDisplayRect.width, mDisplayRect.height, false);
    } else if (copyFrontBuffer) {
        // The attributes are saved so the copy can switch off scissor, blending, texturing and
        // depth without losing the handler's settings.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glReadBuffer(GL_FRONT);
        glDrawBuffer(GL_BACK);
        // GL window rows count from the bottom, so (x, 0) is the lower-left corner, and the copy
        // lands in the same place it was read from.
        glWindowPos2i(mDisplayRect.x, 0);
        glCopyPixels(mDisplayRect.x, 0, mDisplayRect.width, mDisplayRect.height, GL_COLOR);
        glReadBuffer(GL_BACK);
        glDrawBuffer(GL_BACK);
        glPopAttrib();
    }
    // Depth clears only take effect while writing is on, so the mask is opened for the clear and
    // then set back to the handler's recorded depth-write flag.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(mDepthWrite ? GL_TRUE : GL_FALSE);
    return true;
}

void TGLDisplayHandler::EndDraw(bool full)
{
    // The platform's end of frame, which calls this one, writes the line for
    // the frames it ends: this line is for frames drawn without it, so that
    // each rate is written once.
    static TFrameRateLine frameRate;
    Flush();
    if (!PlatformData())
        frameRate.FrameAndReport(nbPlatformTimer());
    // A partial end only flushes GL: no cursor is drawn, and PostEndDraw is left to decide about
    // swapping.
    if (!full) {
        SetClientArrays(0);
        glFlush();
        return;
    }
    TPlatformData* data = PlatformData();
    // The software cursor is drawn only while the window is in front, the cursor is shown and the
    // mouse is over the content.
    if (data && data->IsForeground() && data->IsCursorShown() && data->IsMouseInContent()) {
        TRenderer* renderer = TRenderer::GetInstance();
        // End2d follows only when Begin2d reported entering 2D, so a caller that was already in 2D
        // stays there.
        bool entered = renderer->Begin2d();
        DrawCursor();
        if (entered)
            renderer->End2d();
        Flush();
    }
    // Client arrays are switched off so GL work outside the handler starts from none enabled.
    SetClientArrays(0);
}

void TGLDisplayHandler::PostEndDraw(bool present)
{
    Flush();
    // The capture texture is filled from the finished frame before the statistics roll over and
    // the buffers swap.
    CaptureFrame();
    // The finished frame's counts are kept for reading, and the running counts start again from
    // zero.
    mLastFrame = mStatistics;
    mStatistics = TDrawStatistics();
    if (present) {
        if (TPlatformData* data = PlatformData()) {
            TLetterbox box;
            int width = 0, height = 0;
            // mFrameKept records whether the platform asked for a scaled presentation; the next
            // BeginDraw reads it to choose its copy source.
            mFrameKept = data->GetPresentation(&box, &width, &height);
            if (mFrameKept)
                PresentScaled(box.x, box.y, box.width, box.height, width, height);
            data->SwapBuffers();
        }
    }
}

void TGLDisplayHandler::PresentScaled(int x, int y, int width, int height, int drawableWidth, int drawableHeight)
{
    int const fw = mDisplayRect.width;
    int const fh = mDisplayRect.height;
    // Texture sides are rounded up to powers of two: an 800x600 display gives a 1024x1024 texture.
    int pw = 1, ph = 1;
    while (pw < fw)
        pw <<= 1;
    while (ph < fh)
        ph <<= 1;
    if (!mKeptFrame) {
        GLuint name = 0;
        glGenTextures(1, &name);
        mKeptFrame = name;
    }
    glBindTexture(GL_TEXTURE_2D, mKeptFrame);
    // Storage is reallocated, with no initial data, only when those sides change; otherwise the
    // same texture is reused every frame.
    if (pw != mKeptWidth || ph != mKeptHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, pw, ph, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        mKeptWidth = pw;
        mKeptHeight = ph;
    }
    glReadBuffer(GL_BACK);
    // The frame is copied from the back buffer's lower-left corner into the texture's origin, so
    // texture row 0 holds the frame's bottom row.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, fw, fh);
    // The back buffer is cleared to black so the letterbox bars are black; the pop restores the
    // scissor state and the clear colour.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    // Linear filtering for the scaled draw; BeginDraw's unscaled redraw uses nearest filtering so
    // its pixels come back exact.
    DrawKeptFrame(x, y, width, height, drawableWidth, drawableHeight, true);
}

void TGLDisplayHandler::DrawKeptFrame(int x, int y, int width, int height, int viewWidth, int viewHeight,
                                      bool smooth)
{
    // Nothing is drawn before a frame has been kept.
    if (!mKeptFrame || mKeptWidth <= 0 || mKeptHeight <= 0)
        return;
    // Queued quads are drawn and client arrays switched off before this immediate-mode draw.
    Flush();
    SetClientArrays(0);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT | GL_TEXTURE_BIT |
                 GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, viewWidth, viewHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom 0 at the top edge makes y grow downward, so (x, y) is the top-left of the rectangle
    // in drawable pixels.
    glOrtho(0, viewWidth, viewHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, mKeptFrame);
    GLint const filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The frame's bottom row is the texture's first.
    float const u = static_cast<float>(mDisplayRect.width) / static_cast<float>(mKeptWidth);
    // u and v are the share of the texture that the frame fills: 600 rows in a 1024-row texture
    // give v = 0.5859375.
    float const v = static_cast<float>(mDisplayRect.height) / static_cast<float>(mKeptHeight);
    float const left = static_cast<float>(x), top = static_cast<float>(y);
    float const right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
    glBegin(GL_QUADS);
    // The top edge takes texture row v and the bottom edge row 0, turning GL's bottom-up rows the
    // right way up.
    glTexCoord2f(0, v);
    glVertex2f(left, top);
    glTexCoord2f(u, v);
    glVertex2f(right, top);
    glTexCoord2f(u, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glEnd();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // The GL state the handler tracked may not match what the pops left, so its tracked state is
    // dropped.
    ForgetGLState();
}

void TGLDisplayHandler::CaptureFrame()
{
    TRenderer* renderer = TRenderer::GetInstance();
    std::shared_ptr<TTexture> capture = renderer->GetCaptureTexture();
    // Nothing happens unless a capture texture has been requested.
    if (!capture)
        return;
    // First an opaque pass through the capture texture with nothing drawn, so EndRenderTarget
    // copies the target region and sets the alpha to 255.
    if (renderer->BeginRenderTarget(capture, TRenderer::kRenderTargetOpaque))
        renderer->EndRenderTarget();
    if (renderer->BeginRenderTarget(capture, TRenderer::kRenderTargetComposeOpaque)) {
        bool entered = renderer->Begin2d();
        float w = static_cast<float>(capture->GetWidth());
        float h = static_cast<float>(capture->GetHeight());
        auto internal = capture->GetInternalSize();
        // Zero internal sides count as 1 to keep the divisions defined.
        float iw = internal.first ? static_cast<float>(internal.first) : 1.0f;
        float ih = internal.second ? static_cast<float>(internal.second) : 1.0f;
        TVec2 corners[4] = {TVec2(0, 0), TVec2(w, 0), TVec2(w, h), TVec2(0, h)};
        // The second pass draws the texture onto itself with v running from h/ih at the top down
        // to 0 at the bottom, which turns its rows over before EndRenderTarget copies the result
        // back.
        TVec2 tex[2] = {TVec2(0, h / ih), TVec2(w / iw, 0)};
        TTransformedLitVert verts[4];
        CreateVertsFromRect(TVec2(), verts, corners, tex, TMat3(), 1.0f, TColor{1, 1, 1, 1});
        renderer->SetTexture(capture);
        renderer->SetBlendMode(TRenderer::kBlendOpaque);
        renderer->DrawVertices(TRenderer::kDrawTriangleFan, TVertexSet(verts, 4));
        if (entered)
            renderer->End2d();
        renderer->EndRenderTarget();
        // The request is cleared only when the composing pass could begin, so a capture whose
        // target is refused stays requested.
        renderer->SetCaptureTexture(nullptr);
    }
}

// --- Modes and matrices ---

bool TGLDisplayHandler::Begin2d()
{
    Flush();
    ForgetGLState();
    // 2D switches off depth testing and writing, lighting and culling, and resets blending,
    // filtering and wrapping to fixed starting values.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    mDepthWrite = false;
    glDisable(GL_LIGHTING);
    mGLLighting = 0;
    glDisable(GL_CULL_FACE);
    mBlendMode = TRenderer::kBlendNormal;
    mFilteringMode = TRenderer::kFilterLinear;
    // Wrap mode 0 clamps to the edge in ApplyTextureMapMode; Begin3d uses 1, which repeats.
    mWrapS = mWrapT = 0;
    mIn3d = false;
    mIn2d = true;
    TMat4 identity;
    SetWorldMatrix(&identity);
    SetViewMatrix(&identity);
    // The orthographic projection is not loaded here; the next 2D draw loads it through
    // ApplyOrthogonalProjection.
    mProjectionDirty = true;
    return true;
}

void TGLDisplayHandler::End2d()
{
    Flush();
    SetClientArrays(0);
    mIn2d = false;
    mIn3d = false;
    TMat4 identity;
    // With mIn3d now off, reloading identity world and view drops the handedness change from the
    // model-view.
    SetWorldMatrix(&identity);
    SetViewMatrix(&identity);
}

bool TGLDisplayHandler::Begin3d()
{
    Flush();
    ForgetGLState();
    mIn3d = true;
    mIn2d = false;
    mBlendMode = TRenderer::kBlendNormal;
    mFilteringMode = TRenderer::kFilterLinear;
    mWrapS = mWrapT = 1;
    // The enables changed below are saved, so End3d's pop brings back whatever held before 3D.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    mDepthWrite = true;
    glEnable(GL_CULL_FACE);
    SetCullMode(TRenderer::kCullCW);
    // The stored perspective is loaded again, because 2D draws replaced GL's projection with an
    // ortho one.
    SetProjectionMatrix(&mProjectionMatrix);
    return true;
}

void TGLDisplayHandler::End3d()
{
    Flush();
    SetClientArrays(0);
    // This pop must pair with Begin3d's push, or GL's attribute stack goes out of step.
    glPopAttrib();
    // The enables saved by Begin3d are back, whatever the handler set since.
    ForgetGLState();
}

void TGLDisplayHandler::LoadModelView()
{
    Flush();
    // World times view; in 3D the same handedness change as Handedness() is then applied on top.
    TMat4 m = mWorldMatrix * mViewMatrix;
    if (mIn3d) {
        m.RotateY(static_cast<float>(M_PI));
        m.Scale(1, 1, -1);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m.m[0][0]);
}

void TGLDisplayHandler::SetWorldMatrix(TMat4* matrix)
{
    mWorldMatrix = matrix ? *matrix : TMat4();
    LoadModelView();
}

void TGLDisplayHandler::SetViewMatrix(TMat4* matrix)
{
    mViewMatrix = matrix ? *matrix : TMat4();
    LoadModelView();
}

void TGLDisplayHandler::SetProjectionMatrix(TMat4* matrix)
{
    Flush();
    // A null matrix keeps the stored projection and only loads it again, which also picks up a
    // change of render target.
    if (matrix)
        mProjectionMatrix = *matrix;
    TMat4 m = mProjectionMatrix;
    // On screen, the x offset term m[2][0] is negated and x scaled by -1. In a render target, x
    // and y are both scaled by -1, which also reverses winding; SetCullMode makes up for that by
    // swapping the front face.
    if (!mRenderTarget) {
        m.m[2][0] = -m.m[2][0];
        m.Scale(-1, 1, 1);
    } else {
        m.Scale(-1, -1, 1);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&m.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    // Marked dirty so the next 2D draw loads its ortho projection over this one.
    mProjectionDirty = true;
}

void TGLDisplayHandler::SetPerspectiveProjection(float zNear, float zFar, float fov, float aspect)
{
    TRect viewport = RectOf(mViewport);
    TRect c;
    // c is the visible part of the viewport: the viewport within the display, within the clipping
    // rectangle.
    c.Intersect(viewport, RectOf(mDisplayRect));
    c.Intersect(c, RectOf(mClipRect));
    // Before any clipping rectangle exists the whole viewport stands in.
    if (c.right <= c.left || c.bottom <= c.top)
        c = viewport;
    float cw = static_cast<float>(c.right - c.left);
    float ch = static_cast<float>(c.bottom - c.top);
    float vw = mViewport.width ? static_cast<float>(mViewport.width) : 1.0f;
    float vh = mViewport.height ? static_cast<float>(mViewport.height) : 1.0f;
    // An aspect of 0 takes the width over the height of that part, so 800x600 gives 1.333; a given
    // aspect is used as its reciprocal.
    float a = aspect != 0.0f ? 1.0f / aspect : (ch != 0.0f ? cw / ch : 1.0f);
    // q is the visible height's share of the viewport, and the field is narrowed to match: q 0.5
    // with 45 degrees gives 2·atan(0.5·tan 22.5°) ≈ 23.4 degrees.
    float q = ch / vh;
    if (q != 1.0f)
        fov = 2.0f * std::atan(q * std::tan(fov * 0.5f));
    // The projection centre is shifted by how far each visible edge lies inside the viewport's
    // edge, in viewport sizes: clipping 100 pixels off the left of an 800-wide viewport gives an x
    // offset of 0.125.
    TVec2 offset((c.left - viewport.left) / vw + (c.right - viewport.right) / vw,
                 (c.top - viewport.top) / vh + (c.bottom - viewport.bottom) / vh);
    TMat4 m;
    m.OffsetPerspective(zNear, zFar, fov, a, offset);
    SetProjectionMatrix(&m);
}

// glOrtho onto the current matrix for the visible part of the viewport:
// 2D coordinates map one to one onto viewport pixels, (0, 0) on the
// viewport's top-left pixel even when the viewport begins off the display.
void TGLDisplayHandler::OrthoFor(TGLViewport const& viewport, bool withClip)
{
    TRect v;
    v.Intersect(RectOf(viewport), RectOf(mDisplayRect));
    if (withClip)
        v.Intersect(v, RectOf(mClipRect));
    int vw = v.right - v.left;
    int vh = v.bottom - v.top;
    // When none of the viewport shows, the matrix is left untouched, which is the identity after
    // the callers' load.
    if (vw <= 0 || vh <= 0)
        return;
    // A viewport starting at x -50 shows from its own pixel 50 onward, so the ortho starts at 50.
    double ox = viewport.x < 0 ? -viewport.x : 0;
    double oy = viewport.y < 0 ? -viewport.y : 0;
    // On screen, top and bottom are swapped so y grows downward. In a target, y grows upward, so
    // 2D row 0 lands on the region's bottom back-buffer row, which EndRenderTarget copies into the
    // texture's first row.
    if (!mRenderTarget)
        glOrtho(ox, ox + vw, oy + vh, oy, mOrthoNear, mOrthoFar);
    else
        glOrtho(ox, ox + vw, oy, oy + vh, mOrthoNear, mOrthoFar);
}

void TGLDisplayHandler::ApplyOrthogonalProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    OrthoFor(mViewport, false);
    glMatrixMode(GL_MODELVIEW);
    mProjectionDirty = false;
}

// --- Viewports and clipping ---

int TGLDisplayHandler::TargetHeight() const
{
    // A render target's size is used while one is active, otherwise the display's.
    return mRenderTarget ? static_cast<int>(mRenderTarget->GetHeight()) : mDisplayRect.height;
}

int TGLDisplayHandler::TargetWidth() const
{
    return mRenderTarget ? static_cast<int>(mRenderTarget->GetWidth()) : mDisplayRect.width;
}

void TGLDisplayHandler::PushViewport(int left, int top, int right, int bottom)
{
    // The entry is pushed first so that SetViewport's write to the top of the stack stores the
    // same value.
    mViewportStack.push_back(TGLViewport{left, top, right - left, bottom - top});
    SetViewport(left, top, right, bottom);
}

void TGLDisplayHandler::PopViewport()
{
    // Popping an empty stack does nothing; popping the last entry leaves GL's viewport as it was.
    if (mViewportStack.empty())
        return;
    mViewportStack.pop_back();
    if (mViewportStack.empty())
        return;
    TGLViewport const& v = mViewportStack.back();
    SetViewport(v.x, v.y, v.x + v.width, v.y + v.height);
}

void TGLDisplayHandler::SetViewport(int left, int top, int right, int bottom)
{
    Flush();
    mProjectionDirty = true;
    mViewport = TGLViewport{left, top, right - left, bottom - top};
    // A direct call replaces the top entry, so popping a viewport pushed above it returns here.
    if (!mViewportStack.empty())
        mViewportStack.back() = mViewport;
    // Only the GL viewport is clipped to the display; mViewport keeps the requested rectangle,
    // which the ortho offsets need.
    right = std::min(right, mDisplayRect.width);
    bottom = std::min(bottom, mDisplayRect.height);
    left = std::max(left, 0);
    top = std::max(top, 0);
    int width = right - left;
    int height = bottom - top;
    // A viewport wholly off the display leaves GL's viewport unchanged.
    if (width <= 0 || height <= 0)
        return;
    // GL rows count from the bottom: top 100 and height 200 on a 600-row display give GL y 300. In
    // a target, top counts up from the region's bottom row, at display height minus target height:
    // 600 and 256 give 344 plus top.
    if (!mRenderTarget)
        glViewport(left, mDisplayRect.height - top - height, width, height);
    else
        glViewport(left, (mDisplayRect.height - TargetHeight()) + top, width, height);
}

void TGLDisplayHandler::GetViewport(int* left, int* top, int* right, int* bottom) const
{
    if (left)
        *left = mViewport.x;
    if (top)
        *top = mViewport.y;
    if (right)
        *right = mViewport.x + mViewport.width;
    if (bottom)
        *bottom = mViewport.y + mViewport.height;
}

void TGLDisplayHandler::SetClipRectangle(TURect const& rect)
{
    Flush();
    mProjectionDirty = true;
    mClipRect = rect;
    int left = static_cast<int>(rect.left);
    int top = static_cast<int>(rect.top);
    // Inverted rectangles clamp to zero size, which scissors everything out.
    int width = std::max(static_cast<int>(rect.right) - left, 0);
    int height = std::max(static_cast<int>(rect.bottom) - top, 0);
    // On screen, GL y is taken from the rectangle's bottom: bottom 500 on a 600-row display gives
    // scissor y 100.
    if (!mRenderTarget)
        glScissor(left, mDisplayRect.height - static_cast<int>(rect.bottom), width, height);
    else
        glScissor(left, (mDisplayRect.height - TargetHeight()) + top, width, height);
}

// --- States ---

void TGLDisplayHandler::SetBlendMode(TRenderer::EBlendMode mode)
{
    // A change flushes first, so queued quads draw under the mode they were queued with; the GL
    // calls wait for ApplyBlendMode.
    if (mode != mBlendMode)
        Flush();
    mBlendMode = mode;
}

void TGLDisplayHandler::SetFilteringMode(TRenderer::EFilteringMode mode)
{
    // As with blending: queued quads keep the filtering they were queued under.
    if (mode != mFilteringMode)
        Flush();
    mFilteringMode = mode;
}

void TGLDisplayHandler::ApplyBlendMode()
{
    bool alphaPass = AlphaPass();
    // Modes beyond the table leave the blending in force.
    if (mBlendMode < TRenderer::kBlendNormal || mBlendMode > TRenderer::kBlendMultiplicative)
        return;
    // The key joins mode and pass: mode value m gives 2m, or 2m+1 in the alpha pass, so entering
    // or leaving the alpha pass also sets GL's blend again.
    int key = static_cast<int>(mBlendMode) * 2 + (alphaPass ? 1 : 0);
    if (key == mGLBlend)
        return;
    mGLBlend = key;
    switch (mBlendMode) {
    case TRenderer::kBlendNormal:
        glEnable(GL_BLEND);
        // In the alpha pass, the colour carries coverage from the combiner that BeginRenderTarget
        // sets, so it is added rather than blended over.
        glBlendFunc(GL_SRC_ALPHA, alphaPass ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        break;
    case TRenderer::kBlendOpaque:
        glDisable(GL_BLEND);
        break;
    case TRenderer::kBlendAdditiveAlpha:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case TRenderer::kBlendSubtractive:
        glEnable(GL_BLEND);
        if (alphaPass)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        break;
    case TRenderer::kBlendMultiplicative:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    default:
        break;
    }
}

// A parameter of the bound texture, set only when the texture does not
// have it already (storage is the bound texture's, or null when unknown).
void TGLDisplayHandler::SetTextureParameter(TGLTextureData* storage, unsigned int name, int value)
{
    int* has = nullptr;
    if (storage) {
        switch (name) {
        case GL_TEXTURE_MIN_FILTER: has = &storage->mGLMinFilter; break;
        case GL_TEXTURE_MAG_FILTER: has = &storage->mGLMagFilter; break;
        case GL_TEXTURE_WRAP_S: has = &storage->mGLWrapS; break;
        case GL_TEXTURE_WRAP_T: has = &storage->mGLWrapT; break;
        default: break;
        }
    }
    // The value is cached per texture, so repeated draws of one texture make no GL calls.
    if (has && *has == value)
        return;
    glTexParameteri(GL_TEXTURE_2D, name, value);
    if (has)
        *has = value;
}

// Both act on the bound texture, which is the current storage's when the
// handler bound it.
void TGLDisplayHandler::ApplyFilteringMode(bool linearMagnification, bool mipMapped)
{
    // The storage's cache is used only when the handler knows GL's bound texture is that
    // storage's; otherwise each parameter is set without caching.
    TGLTextureData* bound = mTextureData && mGLTexture == mTextureData->GetTextureName() ? mTextureData : nullptr;
    if (mFilteringMode == TRenderer::kFilterPoint) {
        SetTextureParameter(bound, GL_TEXTURE_MIN_FILTER, mipMapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        SetTextureParameter(bound, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else if (mFilteringMode == TRenderer::kFilterLinear) {
        SetTextureParameter(bound, GL_TEXTURE_MIN_FILTER, mipMapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        SetTextureParameter(bound, GL_TEXTURE_MAG_FILTER, linearMagnification ? GL_LINEAR : GL_NEAREST);
    }
}

void TGLDisplayHandler::ApplyTextureMapMode()
{
    TGLTextureData* bound = mTextureData && mGLTexture == mTextureData->GetTextureName() ? mTextureData : nullptr;
    // 0 clamps to the edge, 1 repeats and 2 mirrors; any other value leaves the texture's wrapping
    // as it was.
    auto wrap = [&](GLenum axis, int mode) {
        switch (mode) {
        case 0: SetTextureParameter(bound, axis, GL_CLAMP_TO_EDGE); break;
        case 1: SetTextureParameter(bound, axis, GL_REPEAT); break;
        case 2: SetTextureParameter(bound, axis, GL_MIRRORED_REPEAT); break;
        default: break;
        }
    };
    wrap(GL_TEXTURE_WRAP_S, mWrapS);
    wrap(GL_TEXTURE_WRAP_T, mWrapT);
}

void TGLDisplayHandler::SetCullMode(TRenderer::ECullMode mode)
{
    Flush();
    // Render targets mirror y, which reverses winding, so the front face is swapped there.
    bool swap = mRenderTarget != nullptr;
    switch (mode) {
    case TRenderer::kCullNone:
        glDisable(GL_CULL_FACE);
        break;
    case TRenderer::kCullCCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(swap ? GL_CW : GL_CCW);
        break;
    case TRenderer::kCullCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(swap ? GL_CCW : GL_CW);
        break;
    default:
        break;
    }
}

void TGLDisplayHandler::SetMaterial(TMaterial* material)
{
    Flush();
    TMaterial black;
    black.mDiffuse = black.mAmbient = black.mSpecular = black.mEmissive = TColor{0, 0, 0, 1};
    black.mPower = 0;
    // A null material sets black colours and shininess 0.
    TMaterial const& m = material ? *material : black;
    Colour4(GL_FRONT_AND_BACK, GL_DIFFUSE, m.mDiffuse);
    Colour4(GL_FRONT_AND_BACK, GL_AMBIENT, m.mAmbient);
    Colour4(GL_FRONT_AND_BACK, GL_SPECULAR, m.mSpecular);
    Colour4(GL_FRONT_AND_BACK, GL_EMISSION, m.mEmissive);
    // Shininess is clamped to GL's range of 0 to 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(std::max(m.mPower, 0.0f), 128.0f));
}

void TGLDisplayHandler::SetLight(int index, TLight* light)
{
    // There are only four slots; other indices are ignored. The pointer is stored, not the light,
    // and ApplyLighting reads it at each draw.
    if (index >= 0 && index < 4)
        mLights[index] = light;
}

void TGLDisplayHandler::ApplyLighting()
{
    glEnable(GL_LIGHTING);
    mGLLighting = 1;
    TMat4 hand = Handedness();
    for (int i = 0; i < 4; ++i) {
        GLenum id = static_cast<GLenum>(GL_LIGHT0 + i);
        if (!mLights[i]) {
            glDisable(id);
            continue;
        }
        TLight const& light = *mLights[i];
        // The direction goes through the view matrix and then the handedness change. The position
        // goes only through the handedness change, and GL applies the current model-view to it.
        TVec4 direction = TVec4(light.mDirection, 0) * mViewMatrix;
        TVec4 position = TVec4(light.mPosition, 1) * hand;
        direction = direction * hand;
        glEnable(id);
        GLfloat ambient[4] = {light.mAmbient.r, light.mAmbient.g, light.mAmbient.b, light.mAmbient.a};
        GLfloat diffuse[4] = {light.mDiffuse.r, light.mDiffuse.g, light.mDiffuse.b, light.mDiffuse.a};
        GLfloat specular[4] = {light.mSpecular.r, light.mSpecular.g, light.mSpecular.b, light.mSpecular.a};
        glLightfv(id, GL_AMBIENT, ambient);
        glLightfv(id, GL_DIFFUSE, diffuse);
        glLightfv(id, GL_SPECULAR, specular);
        GLfloat pos[4] = {position.x, position.y, position.z, 1};
        // Type 0 is given as a direction with w 0, pointing toward the light, under an identity
        // model-view so the view is not applied twice. Types 1 and 2 are placed at the position,
        // and type 2 also gets a spot direction.
        if (light.mType == 1) {
            glLightfv(id, GL_POSITION, pos);
        } else if (light.mType == 2) {
            GLfloat dir[3] = {direction.x, direction.y, direction.z};
            glLightfv(id, GL_SPOT_DIRECTION, dir);
            glLightfv(id, GL_POSITION, pos);
        } else if (light.mType == 0) {
            GLfloat away[4] = {-direction.x, -direction.y, -direction.z, 0};
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glLightfv(id, GL_POSITION, away);
            glPopMatrix();
        }
    }
}

void TGLDisplayHandler::SetTexture(std::shared_ptr<TTexture> const& texture)
{
    SetTextureData(nbGLStorage(texture));
}

void TGLDisplayHandler::SetTextureData(TGLTextureData* data)
{
    // A change flushes first, so queued quads keep the texture they were queued with.
    if (data != mTextureData)
        Flush();
    mTextureData = data;
}

// --- GL state and the quad batch ---

void TGLDisplayHandler::ForgetGLState()
{
    // -1 means unknown: no tracked value can match it, so the next request always makes its GL
    // calls.
    mGLBlend = -1;
    mGLTexturing = -1;
    mGLLighting = -1;
    mGLArrays = -1;
    // kUnknownTexture forces the next textured draw to bind its texture again.
    mGLTexture = kUnknownTexture;
}

void TGLDisplayHandler::BeforeDirectGL()
{
    // For code about to call GL itself: queued quads are drawn first, and the handler stops
    // trusting its tracked state.
    if (mTheHandler) {
        mTheHandler->Flush();
        mTheHandler->ForgetGLState();
    }
}

void TGLDisplayHandler::SetBatching(bool on)
{
    Flush();
    mBatching = on;
}

bool TGLDisplayHandler::In2d() const
{
    TRenderer* renderer = TRenderer::PeekInstance();
    // The renderer's own 2D flag takes precedence when a renderer exists; the handler's flag
    // covers use before one exists.
    return renderer ? renderer->In2d() : mIn2d;
}

// A GL capability switched only when it is not known to be so already.
static void Enable(GLenum capability, int& known, bool on)
{
    // A known value of -1 matches neither 0 nor 1, so an unknown state is always set.
    if (known == (on ? 1 : 0))
        return;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    known = on ? 1 : 0;
}

void TGLDisplayHandler::SetTexturing(bool on)
{
    Enable(GL_TEXTURE_2D, mGLTexturing, on);
}

void TGLDisplayHandler::SetLighting(bool on)
{
    Enable(GL_LIGHTING, mGLLighting, on);
}

void TGLDisplayHandler::SetClientArrays(int arrays)
{
    if (arrays == mGLArrays)
        return;
    auto set = [&](int bit, GLenum array) {
        bool on = (arrays & bit) != 0;
        // Each array is switched only when its bit differs from the last known set; when that set
        // is unknown, all four are written.
        if (mGLArrays >= 0 && ((mGLArrays & bit) != 0) == on)
            return;
        if (on)
            glEnableClientState(array);
        else
            glDisableClientState(array);
    };
    set(kArrayVertex, GL_VERTEX_ARRAY);
    set(kArrayTexCoord, GL_TEXTURE_COORD_ARRAY);
    set(kArrayColour, GL_COLOR_ARRAY);
    set(kArrayNormal, GL_NORMAL_ARRAY);
    mGLArrays = arrays;
}

bool TGLDisplayHandler::ApplyTexturing(bool untextured)
{
    if (untextured) {
        // In the alpha pass, untextured draws still need texturing on so the combiner runs; with
        // the RGB combine set to replace, the colour written is the vertex alpha alone. A true
        // result tells the caller to restore modulate.
        if (AlphaPass()) {
            SetTexturing(true);
            SetCombiner(GL_REPLACE);
            return true;
        }
        SetTexturing(false);
        return false;
    }
    SetTexturing(true);
    unsigned int name = mTextureData->GetTextureName();
    // The bind is skipped when the handler knows this texture is already bound.
    if (mGLTexture != name) {
        glBindTexture(GL_TEXTURE_2D, name);
        mGLTexture = name;
    }
    ApplyFilteringMode(true, (mTextureData->mFlags & kTexMipmap) != 0);
    ApplyTextureMapMode();
    return false;
}

TGLDisplayHandler::TBatchVert* TGLDisplayHandler::ReserveQuads(unsigned int count)
{
    // A null result sends the caller to a direct draw: batching is off or the handler is not in
    // 2D.
    if (!mBatching || !In2d())
        return nullptr;
    size_t const at = static_cast<size_t>(mBatchQuads) * 4;
    size_t const needed = at + static_cast<size_t>(count) * 4;
    // Growth at least doubles, with a floor of 1024 vertices, or 256 quads.
    if (needed > mBatch.size())
        mBatch.resize(std::max<size_t>({mBatch.size() * 2, needed, 1024}));
    // The pointer is valid only until the next reserve, which may reallocate, and nothing is
    // counted until CommitQuads.
    return &mBatch[at];
}

void TGLDisplayHandler::CommitQuads(unsigned int count)
{
    mBatchQuads += count;
}

bool TGLDisplayHandler::AppendQuads(TTransformedLitVert const* v, unsigned int count, unsigned int stride,
                                    unsigned char const (&corner)[4])
{
    TBatchVert* out = ReserveQuads(count);
    if (!out)
        return false;
    // corner maps output vertex i to an input vertex, so other layouts can be reordered into fan
    // order; stride counts vertices between quads.
    for (unsigned int q = 0; q < count; ++q, v += stride) {
        for (int i = 0; i < 4; ++i, ++out) {
            TTransformedLitVert const& in = v[corner[i]];
            out->x = in.x;
            out->y = in.y;
            out->z = in.z;
            out->u = in.u;
            out->v = in.v;
            // The packed colour is unpacked into RGBA bytes for GL's colour array.
            out->rgba[0] = in.color.Red();
            out->rgba[1] = in.color.Green();
            out->rgba[2] = in.color.Blue();
            out->rgba[3] = in.color.Alpha();
        }
    }
    CommitQuads(count);
    return true;
}

// The state of a draw of batch-form vertices under the current texture and
// blend, in 2D (where the projection is the viewport's), with the arrays
// pointing at v; true when texturing was forced on (see ApplyTexturing).
bool TGLDisplayHandler::ApplyBatchState(TBatchVert const* v)
{
    ApplyBlendMode();
    bool untextured = !mTextureData || mTextureData->GetTextureName() == TGLTextureData::kNoTexture;
    bool forcedTexturing = ApplyTexturing(untextured);
    SetLighting(false);
    SetClientArrays(kArrayVertex | kArrayTexCoord | kArrayColour);
    // The ortho projection is loaded again only when the viewport, clip or projection changed
    // since the last load.
    if (mProjectionDirty)
        ApplyOrthogonalProjection();
    glVertexPointer(3, GL_FLOAT, sizeof(TBatchVert), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TBatchVert), &v->u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TBatchVert), v->rgba);
    return forcedTexturing;
}

// The batch as triangles (0, 1, 2) and (0, 2, 3) of each quad: the two a
// four-vertex fan is made of, in the same order.
void TGLDisplayHandler::Flush()
{
    if (mBatchQuads == 0)
        return;
    unsigned int quads = mBatchQuads;
    // The count is cleared before drawing, so any Flush reached during the draw finds nothing to
    // do.
    mBatchQuads = 0;
    size_t indexCount = static_cast<size_t>(quads) * 6;
    // The index list only grows and fills in the new quads: growing from 2 to 3 quads adds 8, 9,
    // 10, 8, 10, 11.
    if (mQuadIndices.size() < indexCount) {
        size_t from = mQuadIndices.size() / 6;
        mQuadIndices.resize(indexCount);
        for (size_t q = from; q < quads; ++q) {
            unsigned int base = static_cast<unsigned int>(q * 4);
            unsigned int* out = &mQuadIndices[q * 6];
            out[0] = base;
            out[1] = base + 1;
            out[2] = base + 2;
            out[3] = base;
            out[4] = base + 2;
            out[5] = base + 3;
        }
    }
    bool forcedTexturing = ApplyBatchState(mBatch.data());
    // The range spares the driver a walk over the indices to find it.
    glDrawRangeElements(GL_TRIANGLES, 0, quads * 4 - 1, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT,
                        mQuadIndices.data());
    ++mStatistics.drawCalls;
    mStatistics.quads += quads;
    // Undoes ApplyTexturing's replace combine.
    if (forcedTexturing)
        SetCombiner(GL_MODULATE);
}

// The point program: the fixed-function position (so the same pixels as the
// quads' corners), the colour, and the side in pixels from the first texture
// coordinate. Fragments stay with the fixed-function texturing, which takes
// its coordinates from the sprite.
static char const kPointShader[] =
    "#version 110\n"
    "void main() {\n"
    "    gl_Position = ftransform();\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_PointSize = gl_MultiTexCoord0.x;\n"
    "}\n";

void TGLDisplayHandler::GetPointSpriteSides(float* low, float* high)
{
    *low = 1;
    *high = 0;
    TMat4 const identity;
    // Points are used only for batched on-screen 2D with identity world and view matrices, since
    // the point draw sets up its own projection and viewport from the viewport alone.
    if (!mBatching || !In2d() || mRenderTarget ||
        std::memcmp(&mWorldMatrix, &identity, sizeof identity) != 0 ||
        std::memcmp(&mViewMatrix, &identity, sizeof identity) != 0)
        return;
    // The program is built once; kNoProgram marks a build that failed, so later calls return
    // straight away.
    if (mPointProgram == 0) {
        mPointProgram = kNoProgram;
        // Earlier GL errors are drained so the check after linking sees only this build's errors.
        while (glGetError() != GL_NO_ERROR) {
        }
        GLfloat range[2] = {0, 0};
        glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
        GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        GLuint program = shader ? glCreateProgram() : 0;
        if (program) {
            char const* text = kPointShader;
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glLinkProgram(program);
            GLint compiled = 0, linked = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            // range[1] is the largest point side the driver draws; below 1, points are not used.
            if (compiled && linked && glGetError() == GL_NO_ERROR && range[1] >= 1) {
                mPointProgram = program;
                mPointSideMax = range[1];
            } else {
                glDeleteProgram(program);
            }
        }
        if (shader)
            glDeleteShader(shader);
        // Errors left by a failed build are drained so they are not charged to later GL calls.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    if (mPointProgram == kNoProgram)
        return;
    // Points are at least one pixel wide whatever side is asked for.
    *low = 1;
    *high = mPointSideMax;
}

bool TGLDisplayHandler::DrawPointSprites(TBatchVert const* v, unsigned int count)
{
    float low = 1, high = 0;
    GetPointSpriteSides(&low, &high);
    // high below low means points cannot be used, and false sends the caller to quads.
    if (high < low)
        return false;
    // Queued quads are drawn first so drawing order is kept; a count of 0 still counts as handled.
    Flush();
    if (count == 0)
        return true;
    bool forcedTexturing = ApplyBatchState(v);
    // A point is clipped whole when its centre leaves the view, where a quad
    // keeps its part inside. The view is widened by the largest half side
    // for the draw, the same coordinates on the same pixels, and the scissor
    // keeps the drawing to the viewport and the clipping rectangle as the
    // view and the scissor did.
    TRect visible;
    visible.Intersect(RectOf(mViewport), RectOf(mDisplayRect));
    int const vw = visible.right - visible.left;
    int const vh = visible.bottom - visible.top;
    if (vw <= 0 || vh <= 0)
        return true;
    float widest = 0;
    for (unsigned int i = 0; i < count; ++i)
        widest = std::max(widest, v[i].u);
    // The margin is half the widest side rounded up, plus one: a 9-pixel point gives 6.
    int const m = static_cast<int>(std::ceil(widest / 2)) + 1;
    TRect scissor;
    scissor.Intersect(visible, RectOf(mClipRect));
    // The scissor covers the visible viewport within the clip, in GL's bottom-up rows.
    glScissor(scissor.left, mDisplayRect.height - scissor.bottom, std::max(scissor.right - scissor.left, 0),
              std::max(scissor.bottom - scissor.top, 0));
    // Viewport and ortho are both widened by m on each side, so one unit is still one pixel and
    // the coordinates stay on the same pixels.
    glViewport(visible.left - m, mDisplayRect.height - visible.bottom - m, vw + 2 * m, vh + 2 * m);
    double const ox = mViewport.x < 0 ? -mViewport.x : 0;
    double const oy = mViewport.y < 0 ? -mViewport.y : 0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(ox - m, ox + vw + m, oy + vh + m, oy - m, mOrthoNear, mOrthoFar);
    glMatrixMode(GL_MODELVIEW);

    glUseProgram(mPointProgram);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    // The sprite's top row is the texture's first, as the quads lay it on
    // the screen.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    glDisable(GL_POINT_SPRITE);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // The viewport and scissor are put back through the setters, which also mark the projection
    // dirty.
    SetViewport(mViewport.x, mViewport.y, mViewport.x + mViewport.width, mViewport.y + mViewport.height);
    SetClipRectangle(mClipRect);
    ++mStatistics.drawCalls;
    mStatistics.quads += count;
    if (forcedTexturing)
        SetCombiner(GL_MODULATE);
    return true;
}

// --- Drawing ---

// Red, green, blue, alpha bytes of count colours stride bytes apart.
static void ColourBytes(TColor32 const* first, unsigned int stride, unsigned int count, unsigned char* out)
{
    // The stride is rounded down to a multiple of four bytes before the colours are read.
    stride &= ~3u;
    unsigned char const* at = reinterpret_cast<unsigned char const*>(first);
    for (unsigned int i = 0; i < count; ++i) {
        TColor32 c = *reinterpret_cast<TColor32 const*>(at + static_cast<size_t>(i) * stride);
        out[i * 4 + 0] = c.Red();
        out[i * 4 + 1] = c.Green();
        out[i * 4 + 2] = c.Blue();
        out[i * 4 + 3] = c.Alpha();
    }
}

unsigned char* TGLDisplayHandler::MakeColorArray(TColor32 const* first, unsigned int stride, unsigned int count)
{
    // The caller owns the array and frees it with delete[].
    unsigned char* out = new unsigned char[static_cast<size_t>(count) * 4];
    ColourBytes(first, stride, count, out);
    return out;
}

void TGLDisplayHandler::DrawVertices(TRenderer::EDrawType type, TVertexSet const& vertices)
{
    Draw(type, vertices, nullptr, 0);
}

void TGLDisplayHandler::DrawIndexedVertices(TRenderer::EDrawType type, TVertexSet const& vertices,
                                            unsigned short* indices, int indexCount)
{
    Draw(type, vertices, indices, indexCount);
}

void TGLDisplayHandler::Draw(TRenderer::EDrawType type, TVertexSet const& set, unsigned short* indices,
                             int indexCount)
{
    static unsigned char const kFan[4] = {0, 1, 2, 3};
    // A lone transformed-lit fan of four vertices goes into the quad batch when batching allows
    // it; otherwise it falls through to a direct draw.
    if (!indices && type == TRenderer::kDrawTriangleFan && set.GetCount() == 4 &&
        set.GetKind() == TVertexSet::kTransformedLit &&
        AppendQuads(static_cast<TTransformedLitVert const*>(set.GetVerts()), 1, 4, kFan))
        return;
    // Direct draws flush the batch first, so they stay in order with the quads queued before them.
    Flush();
    bool in2d = In2d();

    GLenum primitive = PrimitiveOf(type);
    ApplyBlendMode();
    // Points and lines are never textured.
    bool untextured = type == TRenderer::kDrawPointList || type == TRenderer::kDrawLineList ||
                      type == TRenderer::kDrawLineStrip || !mTextureData ||
                      mTextureData->GetTextureName() == TGLTextureData::kNoTexture;
    bool forcedTexturing = ApplyTexturing(untextured);
    // Pre-scaled sets set up their own projection below.
    if (mProjectionDirty && set.GetKind() != TVertexSet::kPreScaledTransformedLit && in2d)
        ApplyOrthogonalProjection();

    auto issue = [&]() {
        ++mStatistics.drawCalls;
        // Direct four-vertex fans are counted as quads too, matching the batch's statistics.
        if (!indices && set.GetCount() == 4 && type == TRenderer::kDrawTriangleFan)
            ++mStatistics.quads;
        if (indices)
            glDrawElements(primitive, indexCount, GL_UNSIGNED_SHORT, indices);
        else
            glDrawArrays(primitive, 0, static_cast<GLsizei>(set.GetCount()));
    };

    // The colour bytes go into one buffer kept between draws, so a steady
    // frame allocates nothing.
    static std::vector<unsigned char> colourBytes;
    switch (set.GetKind()) {
    case TVertexSet::kVert: {
        TVert const* v = static_cast<TVert const*>(set.GetVerts());
        // Untransformed vertices get lighting and normals but no colour array.
        ApplyLighting();
        if (indices)
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        SetClientArrays(kArrayVertex | kArrayTexCoord | kArrayNormal);
        glVertexPointer(3, GL_FLOAT, sizeof(TVert), &v->x);
        glNormalPointer(GL_FLOAT, sizeof(TVert), &v->nx);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TVert), &v->u);
        issue();
        break;
    }
    case TVertexSet::kTransformedLit:
    case TVertexSet::kPreScaledTransformedLit: {
        TTransformedLitVert const* v = static_cast<TTransformedLitVert const*>(set.GetVerts());
        bool preScaled = set.GetKind() == TVertexSet::kPreScaledTransformedLit;
        // The colours are copied out as RGBA bytes into one tightly packed array, given to GL with
        // stride 0.
        colourBytes.resize(static_cast<size_t>(set.GetCount()) * 4);
        ColourBytes(&v->color, sizeof(TTransformedLitVert), set.GetCount(), colourBytes.data());
        // Pre-scaled vertices are in target pixels. For this draw the viewport is the whole
        // target, and the scissor is the old viewport within the clip rectangle.
        if (preScaled) {
            TRect scissor;
            scissor.Intersect(RectOf(mViewport), RectOf(mClipRect));
            int width = std::max(scissor.right - scissor.left, 0);
            int height = std::max(scissor.bottom - scissor.top, 0);
            if (!mRenderTarget)
                glScissor(scissor.left, mDisplayRect.height - scissor.bottom, width, height);
            else
                glScissor(scissor.left, (mDisplayRect.height - TargetHeight()) + scissor.top, width, height);
            PushViewport(0, 0, TargetWidth(), TargetHeight());
        }
        // In 2D the projection in force is already the viewport's; elsewhere
        // it is set for this draw alone.
        bool ownProjection = preScaled || !in2d || mProjectionDirty;
        if (ownProjection) {
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            OrthoFor(mViewport, false);
            glMatrixMode(GL_MODELVIEW);
        }
        SetLighting(false);
        SetClientArrays(kArrayVertex | kArrayTexCoord | kArrayColour);
        glVertexPointer(3, GL_FLOAT, sizeof(TTransformedLitVert), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TTransformedLitVert), &v->u);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colourBytes.data());
        issue();
        if (ownProjection) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
        if (preScaled) {
            PopViewport();
            // The pop does not restore the scissor, so the clip's scissor is set again here.
            SetClipRectangle(mClipRect);
        }
        break;
    }
    default:
        break;
    }
    if (forcedTexturing)
        SetCombiner(GL_MODULATE);
}

// --- Render targets ---

bool TGLDisplayHandler::BeginRenderTarget(std::shared_ptr<TTexture> target, TRenderer::ERenderTargetMode mode)
{
    Flush();
    ForgetGLState();
    TGLTextureData* storage = nbGLStorage(target);
    // The target is drawn in a corner of the back buffer: one larger than the
    // display would be cut off, so it is refused.
    if (!storage || storage->GetTextureName() == TGLTextureData::kNoTexture ||
        target->GetWidth() > static_cast<unsigned int>(mDisplayRect.width) ||
        target->GetHeight() > static_cast<unsigned int>(mDisplayRect.height))
        return false;
    // Modes 0 and 1 start over what the back buffer holds.
    TRenderTargetBuffer::Get().Begin(mDisplayRect.width, mDisplayRect.height, static_cast<int>(target->GetWidth()),
                                     static_cast<int>(target->GetHeight()), mode <= TRenderer::kRenderTargetKeepAlpha);
    // mRenderTarget is set before PushViewport, so the viewport counts up from the bottom of the
    // target region.
    mRenderTarget = target;
    mRenderTargetMode = mode;
    PushViewport(0, 0, static_cast<int>(target->GetWidth()), static_cast<int>(target->GetHeight()));
    glDepthMask(GL_TRUE);
    // Alpha-pass combiner: the RGB is vertex alpha times texture alpha, and the alpha is the
    // constant's 1, so coverage is written as grey into a target cleared to black.
    if (mode == TRenderer::kRenderTargetAlphaPass) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_ALPHA);
        GLfloat white[4] = {1, 1, 1, 1};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDepthMask(mDepthWrite ? GL_TRUE : GL_FALSE);
    if (mode == TRenderer::kRenderTargetComposeOpaque || mode == TRenderer::kRenderTargetComposeKeepAlpha)
        storage->CopyPixels(0, 0, nullptr, nullptr);
    // The scissor is computed again for the target's bottom-up region.
    SetClipRectangle(mClipRect);
    return true;
}

void TGLDisplayHandler::EndRenderTarget()
{
    Flush();
    SetClientArrays(0);
    std::shared_ptr<TTexture> target = mRenderTarget;
    TGLTextureData* storage = nbGLStorage(target);
    int mode = mRenderTargetMode;
    // Modes 0 to 3 copy the target-sized top-left region of the back buffer into the texture; the
    // opaque modes then set every alpha to 255.
    if (storage && mode >= 0 && mode <= 3) {
        int w = static_cast<int>(target->GetWidth());
        int h = static_cast<int>(target->GetHeight());
        glBindTexture(GL_TEXTURE_2D, storage->GetTextureName());
        // The source y, display height minus h, is the region's bottom row, which becomes texture
        // row 0.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, mDisplayRect.height - h, w, h);
        if (mode == TRenderer::kRenderTargetOpaque || mode == TRenderer::kRenderTargetComposeOpaque)
            FillOpaqueAlpha(target);
    } else if (storage && mode == TRenderer::kRenderTargetAlphaPass) {
        // The alpha pass reads back the grey coverage and stores it as the texture's alpha.
        CopyBackAlpha(target);
    }
    TRenderTargetBuffer::Get().End();
    ForgetGLState();
    // Cleared before the clip and viewport are restored, so they are computed in screen
    // coordinates again.
    mRenderTarget = nullptr;
    if (mode == TRenderer::kRenderTargetAlphaPass)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    SetClipRectangle(mClipRect);
    PopViewport();
}

void TGLDisplayHandler::FillOpaqueAlpha(std::shared_ptr<TTexture> const& texture)
{
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // Textures without alpha, or that cannot be locked, are left as they are.
    if (!texture->HasAlpha() || !texture->Lock(&pixels, &pitch))
        return;
    for (unsigned int y = 0; y < texture->GetHeight(); ++y)
        for (unsigned int x = 0; x < texture->GetWidth(); ++x)
            pixels[static_cast<size_t>(y) * pitch + x].SetAlpha(255);
    texture->Unlock();
}

void TGLDisplayHandler::CopyBackAlpha(std::shared_ptr<TTexture> const& texture)
{
    if (!texture->HasAlpha())
        return;
    unsigned int w = texture->GetWidth();
    unsigned int h = texture->GetHeight();
    std::vector<TColor32> read(static_cast<size_t>(w) * h);
    // The target's drawing is finished before its pixels are read.
    glFinish();
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows are read from the bottom up, so row y of the read matches row y as the texture stores
    // it.
    glReadPixels(0, mDisplayRect.height - static_cast<int>(h), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, read.data());
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!texture->Lock(&pixels, &pitch))
        return;
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * pitch + x].SetAlpha(read[static_cast<size_t>(y) * w + x].Blue());
    texture->Unlock();
}

// --- Fills and the cursor ---

void TGLDisplayHandler::FillRect(int left, int top, int right, int bottom, TColor const& colour,
                                 std::shared_ptr<TTexture> target)
{
    Flush();
    // With a target, the fill goes straight to the texture storage and GL draws nothing.
    if (target) {
        if (TGLTextureData* storage = nbGLStorage(target))
            storage->FillRect(left, top, right, bottom, colour, mAvoidFillRectIf16Bit);
        return;
    }
    bool alphaPass = AlphaPass();
    TRenderer::EBlendMode blend = mBlendMode;
    // In the alpha pass, the fill goes through texturing and normal blending so the combiner
    // writes its alpha as grey; otherwise it is a plain untextured, unblended colour.
    if (alphaPass) {
        glEnable(GL_TEXTURE_2D);
        mBlendMode = TRenderer::kBlendNormal;
        ApplyBlendMode();
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    int dx = mDisplayRect.x, dy = mDisplayRect.y, dh = mDisplayRect.height;
    if (!mRenderTarget) {
        glOrtho(dx, dx + mDisplayRect.width, dy, dy + dh, mOrthoNear, mOrthoFar);
        PushViewport(dx, dy, dx + mDisplayRect.width, dy + dh);
        glColor4f(colour.r, colour.g, colour.b, colour.a);
        // The ortho here is bottom-up, so rows are flipped by the display height: top 10 on a
        // 600-row display becomes y 590.
        glRecti(left, dh - top, right, dh - bottom);
        PopViewport();
    } else {
        int w = TargetWidth(), h = TargetHeight();
        glOrtho(dx, dx + w, dy + h, dy, mOrthoNear, mOrthoFar);
        PushViewport(0, 0, w, h);
        if (alphaPass)
            SetCombiner(GL_REPLACE);
        glColor4f(colour.r, colour.g, colour.b, colour.a);
        glRecti(left, h - bottom, right, h - top);
        PopViewport();
    }
    if (alphaPass) {
        mBlendMode = blend;
        SetCombiner(GL_MODULATE);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Texturing and blending are left as the fill set them.
    ForgetGLState();
}

void TGLDisplayHandler::SetCursor(std::shared_ptr<TTexture> cursor, TPoint hotSpot, bool)
{
    if (cursor && !mUseHWCursors) {
        // Software cursors have their colour processed once, when they are set.
        if (TGLTextureData* storage = nbGLStorage(cursor))
            storage->ProcessColor();
    }
    mCursor = cursor;
    mCursorHotSpot = hotSpot;
}

void TGLDisplayHandler::DrawCursor() const
{
    if (!mCursor)
        return;
    TPoint p = GetMouse();
    // The hot spot is moved to the mouse position with a one-pixel offset. kDrawUseCenter takes
    // the corners from the spec's centre rather than from half the size, so the cursor is not
    // centred on the mouse.
    TDrawSpec spec(TVec2(static_cast<float>(p.x - mCursorHotSpot.x + 1), static_cast<float>(p.y - mCursorHotSpot.y + 1)),
                   1.0f, 1.0f, kDrawUseCenter);
    TTextureData* data = mCursor->GetTextureData();
    unsigned int flags = data->mFlags;
    // kTexSimple is cleared for this one draw, then the texture's flags are put back.
    data->mFlags &= ~kTexSimple;
    mCursor->DrawSprite(spec);
    data->mFlags = flags;
}
