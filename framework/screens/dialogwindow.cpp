/*
 * Implements a dialog panel window. Init reads a texture, the enter and exit timings, sounds, an
 * optional particle effect and animated bitmaps from the style. Once its children are set up, the
 * panel drops from above the screen with a bounce, driven by a 2D transform target run through the
 * transform manager. Each animation task it copies that target's position into the window and its
 * alpha into the windows around it. A script-bound WindowReturn stores a value and starts the
 * slide back up; when the slide ends, the value is passed to the script's ModalReturn and
 * CloseWindow. A message listener pauses and resumes the panel as other modals come and go.
 */
#include "framework/screens/dialogwindow.h"

#include "framework/widgets/animatedbitmap.h"
#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/screens/gamewindow.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/screens/particlefunctions.h"
#include "framework/screens/screenutils.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/image.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/text.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscript.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

namespace {

TWindowScriptLink* ScriptLink()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    // Null when no window manager exists.
    return manager ? manager->GetScript() : nullptr;
}

}  // namespace

TWindow* DialogWindowDynamicCreate() { return new DialogWindow(); }

intptr_t DialogWindow::ClassId()
{
    // The static local registers the class once, on the first call; later calls return the same
    // id.
    static intptr_t const id = nbRegisterWindowClass("DialogWindow", &DialogWindowDynamicCreate);
    return id;
}

// The alpha setter is chosen by window kind. For a DialogWindow the visitor sets its image's draw
// alpha; kinds not listed go to GameWindow's fade hook when one is set.
bool DialogWindow::WindowFade::Process(TWindow* window)
{
    if (window->IsKindOf(TText::ClassId()))
        static_cast<TText*>(window)->SetAlpha(m_alpha);
    else if (window->IsKindOf(TImage::ClassId()))
        static_cast<TImage*>(window)->SetAlpha(m_alpha);
    else if (window->IsKindOf(DialogWindow::ClassId()))
        static_cast<DialogWindow*>(window)->m_image->mDrawSpec.mAlpha = m_alpha;
    else if (GameWindow::ms_fadeWidget)
        GameWindow::ms_fadeWidget(window, m_alpha);
    // Visiting each window's children as well fades whole subtrees, not only the parent's direct
    // children.
    window->ForEachChild(this, false);
    return true;
}

bool DialogWindow::MessageListener::OnMessage(TMessage* message)
{
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    TModalWindow* own = m_window->FindParentModal();
    // When its own modal is back on top, the panel resumes and registers WindowReturn again, so
    // the script name once more calls this window.
    if (message->mType == TMessage::kModalClosed && own && top == own) {
        m_window->Resume();
        m_window->BindWindowReturn();
    } else if (message->mType == TMessage::kUserMessageBase && top != own) {
        m_window->Pause();
    }
    return false;
}

DialogWindow::DialogWindow() : m_placement(TVec2(0, 0), 1.0f, 1.0f, 0)
{
    m_image = TSprite::Create(0);
    // The transform target is built over m_placement, and FadeAround reads its alpha from there.
    m_transform = std::make_unique<TM_Transform2D>(m_placement);
    BindWindowReturn();
    // The listener is handed to the window manager. The destructor deletes it only if the manager
    // gives it back.
    m_listener = new MessageListener(this);
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->AdoptMessageListener(m_listener);
}

DialogWindow::~DialogWindow()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->OrphanMessageListener(m_listener))
        delete m_listener;
    m_listener = nullptr;
    // The sounds are released only while an audio manager exists.
    if (AudioManager* audio = AudioManager::m_instance) {
        if (m_enterSound)
            audio->Delete(m_enterSound, false);
        if (m_exitSound)
            audio->Delete(m_exitSound, false);
    }
    m_bitmaps.clear();
    // The particle system holds raw pointers to the data sources, so it is released before the
    // vectors that keep them alive. If a game window adopted the particles, it shares both.
    m_particles.reset();
    m_locus.clear();
    m_width.clear();
    m_previous.clear();
    m_transform.reset();
    m_image.reset();
}

void DialogWindow::BindWindowReturn()
{
    // The binding is made only when a window script exists.
    if (TScript* script = nbWindowScript())
        m_bindings.Register(script->GetState(), "WindowReturn", this, &DialogWindow::WindowReturn);
}

float DialogWindow::ImageHeight() const
{
    // Without a texture the height is 0, so the enter animation then starts at y 0.
    return m_image->mTexture ? static_cast<float>(m_image->mTexture->GetHeight()) : 0.0f;
}

float DialogWindow::GetImageAlpha() const { return m_image->mDrawSpec.mAlpha; }

void DialogWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    std::unique_ptr<TLuaTable> motion(style.GetTable(str("transform")));
    if (!motion) {
        // Init returns before m_initialised is set, so PostChildrenInit shows the panel at once
        // without any motion.
        LogError("ERROR: No transform table in DialogWindow", str(__FILE__), __LINE__, true);
        return;
    }
    // With no "image" key, "dialogs/dialog" is used. The window takes the texture's size only when
    // the texture loads.
    std::shared_ptr<TTexture> texture = TTexture::Get(style.GetString(str("image"), str("dialogs/dialog")), 0);
    if (texture) {
        m_image->SetTexture(texture);
        SetWindowSize(texture->GetWidth(), texture->GetHeight());
    }
    // The image's top-left corner at the window's origin.
    m_image->mDrawSpec.SetPosition(0, 0);
    m_image->mDrawSpec.mCenter = TVec2(0, 0);
    m_image->mDrawSpec.mFlags |= kDrawUseCenter;

    // The times are in milliseconds, per the schema below, and a missing key gives 0. The bounce
    // height is in pixels.
    m_enterTime = LuaBind::ToUnsigned(motion->GetNumber("timeenter", 0));
    m_bounceTime = LuaBind::ToUnsigned(motion->GetNumber("timeenterbounce", 0));
    m_exitTime = LuaBind::ToUnsigned(motion->GetNumber("timeexit", 0));
    m_bounceDistance = static_cast<float>(motion->GetNumber("moveenterbounce", 0));

    if (AudioManager* audio = AudioManager::m_instance) {
        str const in = style.GetString(str("soundin"), str());
        // A sound is added only when its name is non-empty.
        if (in.length())
            m_enterSound = audio->Add(in, false);
        str const out = style.GetString(str("soundout"), str());
        if (out.length())
            m_exitSound = audio->Add(out, false);
    }

    std::unique_ptr<TLuaTable> particles(style.GetTable(str("particles")));
    if (particles) {
        str const script = style.GetString(str("particlescript"), str());
        m_particles = std::make_shared<TLuaParticleSystem>(nullptr);
        // The table's entries 1 and 2 give the emitter's offset from the panel, and entry 3 gives
        // its width.
        TVec2 const offset(static_cast<float>(particles->GetNumber(1.0, 0)),
                           static_cast<float>(particles->GetNumber(2.0, 0)));
        auto locus = std::make_shared<ParticleVector>();
        locus->m_size = 2;
        locus->m_value = TVec4(offset.x, offset.y, 0, 0);
        auto width = std::make_shared<ParticleVector>();
        width->m_size = 1;
        width->m_value.x = static_cast<float>(particles->GetNumber(3.0, 0));
        auto previous = std::make_shared<ParticleVector>();
        previous->m_size = 2;
        // The previous position starts equal to the locus, so the first update shows no jump.
        previous->m_value = locus->m_value;
        m_particles->RegisterDataSource(str("dLocus"), locus.get());
        m_particles->RegisterDataSource(str("dWidth"), width.get());
        m_particles->RegisterDataSource(str("dPreviousPosition"), previous.get());
        m_particles->Init(script);
        // The offset, locus, width and previous arrays are parallel: OnTaskAnimate indexes them
        // together.
        m_offsets.push_back(offset);
        m_locus.push_back(locus);
        m_width.push_back(width);
        m_previous.push_back(previous);
    }

    std::unique_ptr<TLuaTable> bitmaps(style.GetTable(str("bitmaps")));
    if (bitmaps) {
        TLuaObjectWrapper* key = nullptr;
        // GetNext hands back a table the caller owns, so each one is deleted after its bitmap is
        // built.
        while (TLuaTable* value = bitmaps->GetNext(&key)) {
            m_bitmaps.push_back(AnimatedBitmap::Create(value));
            delete value;
        }
    }
    m_initialised = true;
}

void DialogWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // A panel without its motion waits, where it is, for the quit.
    if (!m_initialised || style.GetBool(str("skipintro"), false)) {
        m_state = kShown;
        return;
    }
    StartEnter();
}

void DialogWindow::FollowTransform()
{
    // The float position is truncated to whole pixels.
    SetWindowPos(static_cast<int>(m_transform->GetX()), static_cast<int>(m_transform->GetY()));
}

void DialogWindow::FadeAround()
{
    m_fade.m_alpha = m_placement.mAlpha;
    if (TWindow* parent = GetParent())
        parent->ForEachChild(&m_fade, false);
}

void DialogWindow::StartEnter()
{
    float const left = static_cast<float>(GetRect().left);
    float const top = static_cast<float>(GetRect().top);
    float const height = ImageHeight();
    m_state = kEntering;
    m_transform->SetX(left);
    // A y of minus the image height puts the whole panel just above the screen's top edge.
    m_transform->SetY(-height);
    if (TransformManager* transforms = TransformManager::m_instance) {
        auto* drop = new TM_InstructionSet();
        // The drop starts from the target's current value, the point set just above. It ends at
        // top plus the bounce distance, the same point the settle set is given next to top. For
        // example, with a top of 200 and a bounce of 20, the panel drops to 220 and then settles
        // at 200.
        drop->m_instructions.push_back(new TM_Move(m_enterTime, TVec2(left, top + m_bounceDistance),
                                                   TM_Instruction::ms_useCurrentTVec2, false, 0,
                                                   TM_Instruction::ms_introOutro, true));
        drop->m_instructions.push_back(new TM_Alpha(m_enterTime, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true));
        auto* done = new TM_TransformCallback();
        done->context = this;
        done->function = &CallbackEnterComplete;
        // Drop and settle share one queue, so the settle runs after the drop. The transform
        // callback waits until the target has no queues left, that is, until the settle ends.
        unsigned int const queue = transforms->Add(m_transform.get(), drop, done, nullptr);
        auto* settle = new TM_InstructionSet();
        settle->m_instructions.push_back(new TM_Move(m_bounceTime, TVec2(left, top), TVec2(left, top + m_bounceDistance),
                                                     false, 0, TM_Instruction::ms_introOutro, true));
        transforms->Add(queue, settle, nullptr);
    }
    // The window is moved to the starting point immediately, so it is not drawn at its resting
    // place for a frame.
    FollowTransform();
    if (m_enterSound && AudioManager::m_instance)
        AudioManager::m_instance->Play(m_enterSound);
    // The screen's UI stays off until EnterComplete.
    EnableUI(false);
    StartParticles();
}

void DialogWindow::EnterComplete(TM_Transform*)
{
    EnableUI(true);
    m_state = kShown;
    StopParticles();
    // OnTaskAnimate stops following once the state is kShown, so the final position and alpha are
    // applied here.
    FollowTransform();
    FadeAround();
}

void DialogWindow::WindowReturn(str value)
{
    // Called from the script through the WindowReturn binding.
    m_returnValue = value;
    StartExit();
}

GameWindow* DialogWindow::FindScreen() const
{
    // Finds the nearest GameWindow among the ancestors.
    for (TWindow* w = GetParent(); w; w = w->GetParent())
        if (w->IsKindOf(GameWindow::ClassId()))
            return static_cast<GameWindow*>(w);
    return nullptr;
}

void DialogWindow::StartExit()
{
    GameWindow* screen = FindScreen();
    m_state = kExiting;
    float const left = static_cast<float>(GetRect().left);
    float const top = static_cast<float>(GetRect().top);
    // The slide out starts from where the window is now.
    m_transform->SetX(left);
    m_transform->SetY(top);
    if (TransformManager* transforms = TransformManager::m_instance) {
        auto* rise = new TM_InstructionSet();
        rise->m_instructions.push_back(new TM_Move(m_exitTime, TVec2(left, -ImageHeight()), TVec2(left, top), false, 0,
                                                   TM_Instruction::ms_introOutro, true));
        rise->m_instructions.push_back(new TM_Alpha(m_exitTime, 0.0f, 1.0f, 0, TM_Instruction::ms_introOutro, true));
        auto* done = new TM_TransformCallback();
        done->context = this;
        done->function = &CallbackExitComplete;
        // If the enter animation is still running, this queue joins the same target's group, and
        // its callback replaces the enter one, so EnterComplete is then not called.
        transforms->Add(m_transform.get(), rise, done, nullptr);
    }
    if (screen)
        screen->ScrimOut(str());
    if (m_exitSound && AudioManager::m_instance)
        AudioManager::m_instance->Play(m_exitSound);
    EnableUI(false);
    StartParticles();
}

void DialogWindow::ExitComplete(TM_Transform*)
{
    EnableUI(true);
    // The value goes to the dialog library as a value, never as script text.
    if (auto* script = dynamic_cast<TWindowScript*>(ScriptLink())) {
        script->CallFunction("ModalReturn", {m_returnValue});
        script->CallFunction("CloseWindow", {});
    }
}

void DialogWindow::CallbackEnterComplete(void* context, TM_Transform* transform)
{
    // The context is the DialogWindow that StartEnter or StartExit stored in the callback record.
    static_cast<DialogWindow*>(context)->EnterComplete(transform);
}

void DialogWindow::CallbackExitComplete(void* context, TM_Transform* transform)
{
    static_cast<DialogWindow*>(context)->ExitComplete(transform);
}

void DialogWindow::EnableUI(bool on)
{
    if (GameWindow* screen = FindScreen())
        screen->EnableUI(on);
}

void DialogWindow::SetEmit(bool on)
{
    // Emission is switched by assigning a global in the particle script; nothing happens without a
    // particle system and its script.
    if (m_particles && m_particles->GetScript())
        m_particles->GetScript()->DoLuaString(str(on ? "gEmit = 1;" : "gEmit = 0;"));
}

void DialogWindow::StartParticles() { SetEmit(true); }
void DialogWindow::StopParticles() { SetEmit(false); }

void DialogWindow::Pause()
{
    for (auto const& bitmap : m_bitmaps)
        bitmap->Pause();
    m_paused = true;
    // The flag stops OnTaskAnimate's work, and the target's queues stop with it.
    nbPauseTransform(true, m_transform.get());
}

void DialogWindow::Resume()
{
    for (auto const& bitmap : m_bitmaps)
        bitmap->Resume();
    m_paused = false;
    nbPauseTransform(false, m_transform.get());
}

bool DialogWindow::OnTaskAnimate()
{
    // A paused panel does nothing but keeps its task.
    if (m_paused)
        return true;
    if (m_state == kEntering || m_state == kExiting) {
        FollowTransform();
        FadeAround();
    }
    for (size_t i = 0; i < m_locus.size(); ++i) {
        // The previous point takes the last locus before the locus moves. For example, with the
        // target at (100, 50) and an offset of (10, 20), the locus becomes (110, 70).
        m_previous[i]->m_value = m_locus[i]->m_value;
        m_locus[i]->m_value.x = m_transform->GetX() + m_offsets[i].x;
        m_locus[i]->m_value.y = m_transform->GetY() + m_offsets[i].y;
    }
    if (m_particles)
        m_particles->Update(nbFrameDelta());
    for (auto const& bitmap : m_bitmaps)
        bitmap->Update();
    return true;
}

void DialogWindow::OnParentModalPopped()
{
    if (!m_particles)
        return;
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    if (!top)
        return;
    // With a screen on top, emission just stops.
    if (top->IsKindOf(TScreen::ClassId())) {
        StopParticles();
        return;
    }
    // Otherwise the game window under the top modal receives the particle system with its width,
    // locus and previous sources, so the effect keeps drawing there. This panel then stops
    // emitting.
    GameWindow* found = GameWindow::ScreenUnder(top);
    if (!found) {
        LogError("Cannot find gamewindow!", str(__FILE__), __LINE__, false);
        return;
    }
    GameWindow::ParticleSources sources;
    sources.insert(sources.end(), m_width.begin(), m_width.end());
    sources.insert(sources.end(), m_locus.begin(), m_locus.end());
    sources.insert(sources.end(), m_previous.begin(), m_previous.end());
    found->AdoptParticles(m_particles, sources);
    StopParticles();
}

void DialogWindow::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // Begin2d reports whether it opened the 2D pass, so End2d is called only for a pass this
    // method opened.
    bool const opened = renderer->Begin2d();
    m_image->Draw(TDrawSpec(), -1);
    // The bitmaps are drawn after the image, on top of it.
    for (auto const& bitmap : m_bitmaps)
        bitmap->Draw(TDrawSpec());
    if (opened)
        renderer->End2d();
}

void DialogWindow::PostDraw()
{
    TRenderer* renderer = m_particles ? TRenderer::PeekInstance() : nullptr;
    if (renderer) {
        bool const opened = renderer->Begin2d();
        {
            // The screen-wide drawing lasts only for this scope, ending before End2d.
            nbScreenWideDrawing const wide(*renderer);
            m_particles->Draw(TVec3(0, 0, 0));
        }
        if (opened)
            renderer->End2d();
    }
    TWindow::PostDraw();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Registers the keys a DialogWindow description may hold; only "transform" is required.
nbDescriptionSchemaRegistrar const s_dialogWindowKeys({"DialogWindow", "Window", "A panel that slides in with a bounce and out again.",
        {{"transform", TKeyKind::Table, true, "its moves", "DialogWindow.transform"},
         {"image", TKeyKind::String, false, "its background picture, a file name"},
         {"soundin", TKeyKind::String, false, "the sound as it comes in"},
         {"soundout", TKeyKind::String, false, "the sound as it leaves"},
         {"particles", TKeyKind::Table, false, "its particle effect's data sources"},
         {"particlescript", TKeyKind::String, false, "its particle script, a file name"},
         {"bitmaps", TKeyKind::Table, false, "animated bitmaps drawn on it", "AnimatedBitmap.bitmap[]"},
         {"skipintro", TKeyKind::Boolean, false, "it appears at once"}}});

// Registers the keys of the transform table; Init reads a missing key as 0.
nbDescriptionSchemaRegistrar const s_dialogMotionKeys({"DialogWindow.transform", nullptr, "How a panel comes and goes.",
        {{"timeenter", TKeyKind::Number, false, "the slide in, ms"},
         {"timeenterbounce", TKeyKind::Number, false, "the bounce, ms"},
         {"timeexit", TKeyKind::Number, false, "the slide out, ms"},
         {"moveenterbounce", TKeyKind::Number, false, "the bounce's height, pixels"}}});

}  // namespace
