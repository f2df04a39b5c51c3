/*
 * Creates a full-screen window that owns one AnimatedBitmap. The bitmap is built from the window's
 * style after its children are set up, advanced on each animate tick and drawn at the window's
 * origin, but only inside a renderer frame. A nested MessageListener is handed to the window
 * manager at construction. It handles modal-closed and user-base messages by pausing the bitmap
 * while the window's modal is not the top one and resuming it once it is. Destruction takes the
 * listener back from the manager before the bitmap is released.
 */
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

// Without a window manager the listener has nowhere to go, so it is deleted and left null, and the
// destructor then skips it.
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
    // The listener is deleted here only when the manager gives it up; if OrphanMessageListener
    // returns false it is not deleted here.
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
    // Returns true whether or not a bitmap exists.
    return true;
}

void AnimatedBitmapWindow::Draw()
{
    // Drawing goes through the engine's renderer, and only inside its frame.
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!m_bitmap || !renderer || !renderer->InDraw())
        return;
    // End2d runs only when Begin2d reported entering, so only a 2d section this call opened is
    // closed here.
    bool const entered = renderer->Begin2d();
    m_bitmap->Draw(TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0));
    if (entered)
        renderer->End2d();
}

bool AnimatedBitmapWindow::MessageListener::OnMessage(TMessage* message)
{
    AnimatedBitmapWindow* window = m_window;
    // Nothing is done until the window has a parent, and every path returns false.
    if (!window->GetParent() || !message ||
        (message->mType != TMessage::kModalClosed && message->mType != TMessage::kUserMessageBase))
        return false;
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    AnimatedBitmap* bitmap = window->m_bitmap.get();
    if (!bitmap)
        return false;
    // Example: a dialog opened over this window's modal becomes top, so the bitmap pauses; when it
    // closes and kModalClosed arrives, the window's modal is top again and the bitmap resumes.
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

// The bitmap's own keys, and the window's size and place in its parent.
nbDescriptionSchemaRegistrar const s_animatedBitmapKeys({"AnimatedBitmap", "AnimatedBitmap.bitmap",
        "A window that shows one animated bitmap.",
        {{"w", TKeyKind::Number, false, "its width, pixels"},
         {"h", TKeyKind::Number, false, "its height, pixels"},
         {"fit", TKeyKind::Boolean, false, "it takes its parent's size"},
         {"align", TKeyKind::Number, false, "alignment flags in its parent"},
         {"[]", TKeyKind::Function, false, "its child windows and style commands, in order"}}});
}  // namespace
