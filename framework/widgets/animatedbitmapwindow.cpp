#include "framework/widgets/animatedbitmapwindow.h"

#include "framework/widgets/animatedbitmap.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "framework/core/descriptionkeys.h"

TWindow* AnimatedBitmapWindowDynamicCreate()
{
    return new AnimatedBitmapWindow();
}

intptr_t AnimatedBitmapWindow::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("AnimatedBitmapWindow", &AnimatedBitmapWindowDynamicCreate);
    return id;
}

AnimatedBitmapWindow::AnimatedBitmapWindow() : m_listener(new MessageListener(this))
{
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AdoptMessageListener(m_listener);
    } else {
        delete m_listener;
        m_listener = nullptr;
    }
}

AnimatedBitmapWindow::~AnimatedBitmapWindow()
{
    // Without the manager its router has already deleted the listener.
    TWindowManager* manager = TWindowManager::GetInstance();
    if (m_listener && manager && manager->OrphanMessageListener(m_listener))
        delete m_listener;
    m_listener = nullptr;
    m_bitmap.reset();
}

void AnimatedBitmapWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetWindowPos(0, 0);
    SetWindowSize(800, 600);
    m_bitmap = AnimatedBitmap::Create(style);
}

bool AnimatedBitmapWindow::OnTaskAnimate()
{
    if (m_bitmap)
        m_bitmap->Update();
    return true;
}

void AnimatedBitmapWindow::Draw()
{
    // Drawing goes through the engine's renderer, and only inside its frame.
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!m_bitmap || !renderer || !renderer->InDraw())
        return;
    bool const entered = renderer->Begin2d();
    m_bitmap->Draw(TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0));
    if (entered)
        renderer->End2d();
}

bool AnimatedBitmapWindow::MessageListener::OnMessage(TMessage* message)
{
    AnimatedBitmapWindow* window = m_window;
    if (!window->GetParent() || !message ||
        (message->mType != TMessage::kModalClosed && message->mType != TMessage::kUserMessageBase))
        return false;
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    AnimatedBitmap* bitmap = window->m_bitmap.get();
    if (!bitmap)
        return false;
    if (window->FindParentModal() == top) {
        if (bitmap->IsPaused())
            bitmap->Resume();
    } else if (!bitmap->IsPaused()) {
        bitmap->Pause();
    }
    return false;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_animatedBitmapKeys({"AnimatedBitmap", "Window", "A window that shows one animated bitmap.",
        {{"image", TKeyKind::String, false, "its animated texture or image, a file name"},
         {"depth", TKeyKind::Number, false, "drawing layer among its siblings"},
         {"framespeed", TKeyKind::Number, false, "time of one frame, ms; negative runs the frames backwards"},
         {"framespeeddelay", TKeyKind::Number, false, "pause after each run of the frames, ms"},
         {"xcenter", TKeyKind::Number, false, "the turning centre, pixels"},
         {"ycenter", TKeyKind::Number, false, "the turning centre, pixels"},
         {"flags", TKeyKind::Number, false, "anchor flags"},
         {"crossfade", TKeyKind::Boolean, false, "frames fade into each other"},
         {"fittopixel", TKeyKind::Boolean, false, "positions round to whole pixels"},
         {"initialscale", TKeyKind::Number, false, "the size at the start, times"},
         {"rotation", TKeyKind::Number, false, "the turn at the start, turns"},
         {"initialalpha", TKeyKind::Number, false, "opacity at the start, 0 to 1"},
         {"tint", TKeyKind::Table, false, "colour the picture is multiplied by: red, green, blue, alpha from 0 to 1"},
         {"initialload", TKeyKind::Boolean, false, "load the pictures at once"},
         {"animation", TKeyKind::String, false, "how the frames run: \"once\", \"wrap\", \"nowrap\" or \"random\""},
         {"move", TKeyKind::Table, false, "a move", "AnimatedBitmap.move"},
         {"rotate", TKeyKind::Table, false, "a turn", "AnimatedBitmap.rotate"},
         {"alpha", TKeyKind::Table, false, "a flicker of opacity", "AnimatedBitmap.alpha"},
         {"fade", TKeyKind::Table, false, "a fade", "AnimatedBitmap.fade"},
         {"path", TKeyKind::Table, false, "a move along a path file", "AnimatedBitmap.path"},
         {"scale", TKeyKind::Table, false, "a change of size", "AnimatedBitmap.scale"},
         {"children", TKeyKind::Table, false, "bitmaps shown in turn over it", "AnimatedBitmap.children"}}});

}  // namespace
