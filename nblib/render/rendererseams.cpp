#include "nblib/render/rendererseams.h"

#include "nblib/platform/cursorimage.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/fontdata.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/model.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"

void TRendererSeams::CreateRenderer()
{
    TRenderer::GetInstance();
    // From here on asset maps load images, animations and meshes by name.
    TTexture::RegisterLoader();
    TAnimatedTexture::RegisterLoader();
    TModel::RegisterLoader();
}

void TRendererSeams::ShutDownRenderer()
{
    TRenderer::ShutDown();
}

void TRendererSeams::RebuildDisplay()
{
    if (TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance())
        handler->RebuildDisplay();
}

void TRendererSeams::DisplaySet(unsigned int width, unsigned int height, bool fullscreen, bool first)
{
    TRenderer* renderer = TRenderer::GetInstance();
    TGLDisplayHandler::GetInstance()->SetDisplay(width, height, fullscreen, false, false, false);
    if (first) {
        TPlatform* platform = TPlatform::GetInstance();
        TPlatformData* data = platform ? platform->GetPlatformData() : nullptr;
        // The surface starts black, but that is not presented as a frame of
        // its own: the first frame shown is the first one the game draws.
        if (renderer->BeginDraw(false)) {
            bool entered = renderer->Begin2d();
            renderer->FillRect(TURect{0, 0, width, height}, TColor{0, 0, 0, 0});
            if (entered)
                renderer->End2d();
            renderer->EndDraw(false);
        }
        if (data)
            data->ClearFrontBuffer();
        // The engine's own cursor from the start, so that the system pointer
        // gives way to it over the window.
        if (std::shared_ptr<TTexture> cursor = TTexture::GetSimple(str(kSystemCursorName))) {
            if (platform)
                platform->SetCursor(cursor, TPoint{1, 1}, false);
            else
                TGLDisplayHandler::GetInstance()->SetCursor(cursor, TPoint{1, 1}, false);
        }
        // The glyph rasteriser of text drawing, calibrated at once.
        TNbMiniVecDraw::CreateInstance();
    }
    renderer->PopClippingRectangle();
    renderer->SetClippingRectangle(TURect{0, 0, width, height});
}

bool TRendererSeams::BeginDraw(bool keepFrame)
{
    return TGLDisplayHandler::GetInstance()->BeginDraw(keepFrame);
}

void TRendererSeams::EndDraw(bool present)
{
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    handler->CaptureFrame();
    handler->EndDraw(present);
}

void TRendererSeams::SetCursor(std::shared_ptr<TTexture> const& image, TPoint hotSpot, bool hardware)
{
    TGLDisplayHandler::GetInstance()->SetCursor(image, hotSpot, hardware);
}

bool TRendererSeams::DrawsCursor()
{
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    return handler && handler->GetCursor();
}

bool TRendererSeams::HasHardwareCursor()
{
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    return handler && handler->UsesHardwareCursors();
}

void TRendererSeams::DeleteVectorDraw()
{
    // The rasteriser's span cache refers to the fonts' glyph programs.
    TNbMiniVecDraw::DeleteInstance();
    TFontData::DeleteInstance();
}

void TRendererSeams::ToggleHUD()
{
    TRenderer::GetInstance()->ToggleHUD();
}
