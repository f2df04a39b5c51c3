/*
 * Runs the singleton renderer. Its state lives in a private TRendererData block, and graphics work
 * goes to a display handler made in the constructor. A frame is a BeginDraw/EndDraw pair or a
 * BeginRenderTarget/EndRenderTarget pair. Begin2d or Begin3d is accepted only inside one of these,
 * and vertex drawing is refused outside a mode. BeginDraw and EndDraw go to the platform data when
 * a platform instance provides it, and to the handler otherwise. EndDraw also samples the timer
 * for the frame rate and draws the statistics overlay when it is toggled on.
 */
#include "nblib/render/renderer.h"

#include "nblib/base/clock.h"
#include "nblib/base/debug.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/texture.h"
#include "nblib/render/vertex.h"

void (*gPostDrawFunc)() = nullptr;

// Created lazily by GetInstance and reset to null by ShutDown, so a later GetInstance builds a
// fresh renderer.
TRenderer* TRenderer::mInstance = nullptr;

struct TRenderer::TRendererData {
    // The next slot of mFrameTimes to write; it cycles from 0 to 14, and each wrap back to 0
    // triggers a frame-rate update.
    int mFrameCounter = 0;
    float mFrameRate = 0;
    unsigned int mFrameTimes[15] = {};
    bool mStatistics = false;
    TTextGraphic* mStatisticsText = nullptr;
    std::shared_ptr<TTexture> mCurrentTexture;
    std::shared_ptr<TTexture> mCaptureTexture;
    std::vector<TURect> mClipStack;
    bool mIn2d = false;
    bool mIn3d = false;
    bool mInDraw = false;
    // Set only by BeginRenderTarget, so InDraw stays true inside a render target even though no
    // BeginDraw ran.
    bool mInRenderTarget = false;
    bool mFrameRateOption = true;
    bool mSoftwareCulling = false;

    ~TRendererData() { TTextGraphic::Destroy(mStatisticsText); }
};

namespace {

// Null when no platform instance exists; callers then use the display handler for the frame's
// start and end.
TPlatformData* PlatformData()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetPlatformData() : nullptr;
}

unsigned int Now()
{
    return nbPlatformTimer();
}

// True when the configured value reads as a nonzero integer; BeginDraw and BeginRenderTarget
// reread it, so a change takes effect on the next frame or target.
bool ReadSoftwareCulling()
{
    static str const key(TPlatform::kSoftwareTextureCulling);
    return TPlatform::GetConfig(key, str()).to_int() != 0;
}

}  // namespace

TRenderer::TRenderer() : mData(new TRendererData), mHandler(TGLDisplayHandler::CreateInstance()) {}

// The handler is deleted before the data block, whose destructor then destroys the statistics
// text.
TRenderer::~TRenderer()
{
    delete mHandler;
    delete mData;
}

TRenderer* TRenderer::GetInstance()
{
    if (!mInstance)
        mInstance = new TRenderer();
    return mInstance;
}

void TRenderer::ShutDown()
{
    delete mInstance;
    mInstance = nullptr;
}

// When the platform data is present it takes the frame instead of the handler; its result decides
// whether InDraw holds, and so whether Begin2d or Begin3d will be accepted.
bool TRenderer::BeginDraw(bool keepFrame)
{
    mData->mSoftwareCulling = ReadSoftwareCulling();
    TPlatformData* data = PlatformData();
    mData->mInDraw = data ? data->BeginDraw(keepFrame) : mHandler->BeginDraw(keepFrame);
    return mData->mInDraw;
}

void TRenderer::EndDraw(bool present)
{
    // The hook runs before the platform or handler ends the frame, while InDraw still holds.
    if (gPostDrawFunc)
        gPostDrawFunc();
    if (TPlatformData* data = PlatformData())
        data->EndDraw(present);
    else
        mHandler->EndDraw(present);

    unsigned int now = Now();
    mData->mFrameTimes[mData->mFrameCounter] = now;
    // Example: with slots 0 to 13 written, writing slot 14 wraps the counter to 0. If slot 0 held
    // 1000 and now is 1500, the rate becomes 15000 / 500 = 30. Between wraps the last rate is
    // kept.
    mData->mFrameCounter = (mData->mFrameCounter + 1) % 15;
    if (mData->mFrameCounter == 0)
        mData->mFrameRate = 15000.0f / static_cast<float>(now - mData->mFrameTimes[0]);

    // The overlay is drawn before mInDraw is cleared, because the Begin2d inside DrawStatistics
    // refuses to open outside a draw block.
    if (mData->mStatistics)
        DrawStatistics();
    mData->mInDraw = false;
    mHandler->PostEndDraw(present);
}

void TRenderer::DrawStatistics()
{
    // The text graphic is made once, on the first overlay frame, and reused afterwards.
    if (!mData->mStatisticsText)
        mData->mStatisticsText = TTextGraphic::Create(str(), 512, 512, 0, nullptr, 16, TColor{1, 0, 0, 1});
    auto config = [](char const* key) { return TPlatform::GetConfig(str(key), str()).to_int(); };
    str text = str::getFormatted(
        "Kelvane Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: %d<br>Mem: %dkB<tab pos='150'>TexMem: "
        "%dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
        4, 0, 25, 1001, static_cast<double>(mData->mFrameRate), config("current_sprite_count"),
        nbGetTotalAllocated() / 1024, config("texture_ram_allocated") / 1024, nbGetMaxAllocated() / 1024,
        config("max_texture_ram_allocated") / 1024);
    // Begin2d fails when a mode is already open, and the overlay is then drawn in that mode. Only
    // a mode opened here is closed here, so a caller's open mode is left as it was.
    bool entered = Begin2d();
    FillRect(TURect{0, 0, 300, 64}, TColor{0, 0, 0, 0});
    mData->mStatisticsText->SetText(text);
    mData->mStatisticsText->Draw(TVec2(0, 0), 512, 1.0f, 0, 1.0f, nullptr);
    if (entered)
        End2d();
}

bool TRenderer::InDraw() const
{
    // Either block counts, so modes can be opened inside a render target just as in a frame.
    return mData->mInDraw || mData->mInRenderTarget;
}

bool TRenderer::In2d() const
{
    return mData->mIn2d;
}

bool TRenderer::In3d() const
{
    return mData->mIn3d;
}

// Entering a mode: refused with one line when a mode is open or no draw
// block is.
bool TRenderer::BeginMode(bool is3d)
{
    char const* name = is3d ? "Begin3d" : "Begin2d";
    if (mData->mIn2d || mData->mIn3d) {
        WriteDbg("%s called when already in %s state", name, mData->mIn2d ? "Begin2d" : "Begin3d");
        return false;
    }
    if (!InDraw()) {
        WriteDbg("ERROR: Calling %s outside of a BeginDraw or BeginRenderTarget block!", name);
        return false;
    }
    // The flag takes the handler's result, so a failed Begin leaves the mode closed and a later
    // End is refused.
    bool& flag = is3d ? mData->mIn3d : mData->mIn2d;
    flag = is3d ? mHandler->Begin3d() : mHandler->Begin2d();
    return flag;
}

// Leaving a mode: refused when it is not open; ended (with a line) even
// after the draw block has closed.
bool TRenderer::EndMode(bool is3d)
{
    bool& flag = is3d ? mData->mIn3d : mData->mIn2d;
    if (!flag) {
        WriteDbg("%s called when not in %s state", is3d ? "End3d" : "End2d", is3d ? "Begin3d" : "Begin2d");
        return false;
    }
    if (!InDraw())
        WriteDbg(is3d ? "Calling End3d after EndDraw or EndRenderTarget!"
                      : "ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    if (is3d)
        mHandler->End3d();
    else
        mHandler->End2d();
    flag = false;
    return true;
}

bool TRenderer::Begin2d()
{
    return BeginMode(false);
}

bool TRenderer::End2d()
{
    return EndMode(false);
}

bool TRenderer::Begin3d()
{
    return BeginMode(true);
}

bool TRenderer::End3d()
{
    return EndMode(true);
}

bool TRenderer::BeginRenderTarget(std::shared_ptr<TTexture> target, ERenderTargetMode mode)
{
    // Refused for null or simple textures and while any draw or render-target block is open, so
    // targets never nest and never open inside a frame.
    if (!target || target->IsSimple() || InDraw())
        return false;
    mData->mSoftwareCulling = ReadSoftwareCulling();
    bool opened = mHandler->BeginRenderTarget(target, mode);
    // Both flags follow the handler's result; a failed open leaves the renderer outside any block.
    mData->mInDraw = opened;
    mData->mInRenderTarget = opened;
    return opened;
}

void TRenderer::EndRenderTarget()
{
    // The handler is called and both flags are cleared whether or not a target was open.
    mHandler->EndRenderTarget();
    mData->mInDraw = false;
    mData->mInRenderTarget = false;
}

bool TRenderer::DrawVertices(EDrawType type, TVertexSet const& vertices)
{
    if (!mData->mIn2d && !mData->mIn3d) {
        WriteDbg("DrawVertices called when not in Begin2d or Begin3d state");
        return false;
    }
    mHandler->DrawVertices(type, vertices);
    return true;
}

bool TRenderer::DrawIndexedVertices(EDrawType type, TVertexSet const& vertices, unsigned short* indices,
                                    unsigned int count)
{
    if (!mData->mIn2d && !mData->mIn3d) {
        WriteDbg("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return false;
    }
    mHandler->DrawIndexedVertices(type, vertices, indices, static_cast<int>(count));
    return true;
}

void TRenderer::SetTexture(std::shared_ptr<TTexture> const& texture)
{
    // A simple texture is treated as no texture: the call recurses once with null.
    if (texture && texture->IsSimple()) {
        SetTexture(nullptr);
        return;
    }
    // Setting the same texture again, including null after null, is not passed to the handler.
    if (texture == mData->mCurrentTexture)
        return;
    mData->mCurrentTexture = texture;
    mHandler->SetTexture(texture);
}

TTexture* TRenderer::GetCurrentTexture() const
{
    return mData->mCurrentTexture.get();
}

bool TRenderer::SoftwareCulling() const
{
    return mData->mSoftwareCulling;
}

void TRenderer::SetBlendMode(EBlendMode mode)
{
    mHandler->SetBlendMode(mode);
}

void TRenderer::SetFilteringMode(EFilteringMode mode)
{
    mHandler->SetFilteringMode(mode);
}

TRenderer::EFilteringMode TRenderer::GetFilteringMode() const
{
    return mHandler->GetFilteringMode();
}

void TRenderer::SetCullMode(ECullMode mode)
{
    mHandler->SetCullMode(mode);
}

void TRenderer::SetMaterial(TMaterial* material)
{
    mHandler->SetMaterial(material);
}

void TRenderer::SetLight(unsigned int index, TLight* light)
{
    mHandler->SetLight(static_cast<int>(index), light);
}

void TRenderer::SetWorldMatrix(TMat4* matrix)
{
    mHandler->SetWorldMatrix(matrix);
}

void TRenderer::SetPerspectiveProjection(float zNear, float zFar, float fov, float aspect)
{
    mHandler->SetPerspectiveProjection(zNear, zFar, fov, aspect);
}

void TRenderer::PushViewport(TRect const& rect)
{
    mHandler->PushViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PopViewport()
{
    mHandler->PopViewport();
}

void TRenderer::GetViewport(TRect* rect)
{
    if (rect)
        mHandler->GetViewport(&rect->left, &rect->top, &rect->right, &rect->bottom);
}

void TRenderer::ApplyClipping(TURect const& rect)
{
    rect.Check();
    mHandler->SetClipRectangle(rect);
}

void TRenderer::PushClippingRectangle(TURect const& rect)
{
    // Push records the rectangle and applies it at once; through these methods the stack's top is
    // always the rectangle last applied.
    mData->mClipStack.push_back(rect);
    ApplyClipping(rect);
}

void TRenderer::PopClippingRectangle()
{
    // The bottom entry is never popped: with one entry or none this is a no-op, and the current
    // clip stays applied.
    if (mData->mClipStack.size() < 2)
        return;
    mData->mClipStack.pop_back();
    ApplyClipping(mData->mClipStack.back());
}

void TRenderer::SetClippingRectangle(TURect const& rect)
{
    // Replaces the top entry, or creates the base entry on an empty stack; entries below the top
    // are untouched.
    if (mData->mClipStack.empty())
        mData->mClipStack.push_back(rect);
    else
        mData->mClipStack.back() = rect;
    ApplyClipping(rect);
}

TURect TRenderer::GetClippingRectangle() const
{
    return mData->mClipStack.empty() ? TURect{} : mData->mClipStack.back();
}

void TRenderer::FillRect(TURect const& rect, TColor const& colour, std::shared_ptr<TTexture> target)
{
    // With a target, the rectangle goes to the handler as it is, without viewport offset or
    // clipping.
    if (target) {
        mHandler->FillRect(static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
                           static_cast<int>(rect.bottom), colour, target);
        return;
    }
    TRect viewport;
    GetViewport(&viewport);
    // Without a target, the rectangle is relative to the viewport and is clipped to it. Example:
    // viewport {100, 50, 400, 350} and rect {0, 0, 300, 64} give moved {100, 50, 400, 114}, which
    // lies inside and is filled as it is; rect {0, 0, 500, 64} would be cut at right = 400.
    TRect moved{static_cast<int>(rect.left) + viewport.left, static_cast<int>(rect.top) + viewport.top,
                static_cast<int>(rect.right) + viewport.left, static_cast<int>(rect.bottom) + viewport.top};
    TRect fill;
    fill.Intersect(moved, viewport);
    mHandler->FillRect(fill.left, fill.top, fill.right, fill.bottom, colour, nullptr);
}

void TRenderer::SetCaptureTexture(std::shared_ptr<TTexture> texture)
{
    if (texture) {
        // The screen window covers the display.
        TGLViewport display = mHandler->GetDisplayRect();
        // A texture whose size differs from the display rect is ignored, and the previous capture
        // texture stays; null always clears it.
        if (texture->GetWidth() != static_cast<unsigned int>(display.width) ||
            texture->GetHeight() != static_cast<unsigned int>(display.height))
            return;
    }
    mData->mCaptureTexture = texture;
}

std::shared_ptr<TTexture> TRenderer::GetCaptureTexture() const
{
    return mData->mCaptureTexture;
}

void TRenderer::SetOption(str key, str value)
{
    // Only "fps" is also stored here, as a nonzero-integer flag; every key, including that one, is
    // forwarded to the handler.
    if (key == str("fps"))
        mData->mFrameRateOption = value.to_int() != 0;
    mHandler->SetOption(key, value);
}

str TRenderer::GetOption(str key)
{
    return mHandler->GetOption(key);
}

bool TRenderer::GetTextureSquareFlag() const
{
    return mHandler->GetTextureSquareFlag();
}

void TRenderer::ToggleHUD()
{
    mData->mStatistics = !mData->mStatistics;
}

float TRenderer::GetFrameRate() const
{
    return mData->mFrameRate;
}

bool TRenderer::GetFrameRateOption() const
{
    return mData->mFrameRateOption;
}

bool TRenderer::GetStatisticsFlag() const
{
    return mData->mStatistics;
}

TDrawStatistics TRenderer::GetDrawStatistics() const
{
    return mHandler->GetFrameStatistics();
}

TTextGraphic const* TRenderer::GetStatisticsText() const
{
    return mData->mStatisticsText;
}
