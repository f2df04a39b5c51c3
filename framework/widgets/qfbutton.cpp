/*
 * A button window drawn from a list of picture slots, with state offsets, sounds, on/off opacity,
 * a disabled fade and extra pictures on top. Init loads the pictures, opacities and sounds from
 * the description. PostChildrenInit then reads the offsets, grows the window to hold them, sets
 * the rotation and centre, and builds the label. The mouse handlers and Enable choose m_current:
 * index 0 normal, 1 pressed, 2 rollover and 3 disabled, with a toggle that is on using 3 to 5.
 * OnTaskAnimate runs each tick to apply resets, the position, on/off changes and animation frames.
 * A message listener pauses the fade while the parent modal's clock is paused.
 */
#include "framework/widgets/qfbutton.h"

#include <algorithm>
#include <cmath>

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/platform/platform.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

namespace {

unsigned int U32(double value)
{
    // Times and the rotation are read from Lua numbers through this conversion.
    return LuaBind::ToUnsigned(value);
}

void PlayListed(unsigned int id)
{
    // Id 0 means no sound was added, and nothing plays without an audio manager.
    if (id)
        if (AudioManager* audio = AudioManager::m_instance)
            audio->Play(id, nullptr);
}

}  // namespace

TWindow* QFButtonDynamicCreate()
{
    return new QFButton();
}

intptr_t QFButton::ClassId()
{
    // The class is registered on the first call; the id it returns is kept for all later calls.
    static intptr_t const id = nbRegisterWindowClass("QFButton", &QFButtonDynamicCreate);
    return id;
}

QFButton::QFButton()
{
    // The button owns the listener and hands it to the window manager to receive messages.
    m_listener = new MessageListener(this, &QFButton::ListenerOnMessageListener);
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->AdoptMessageListener(m_listener);
}

QFButton::~QFButton()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    // The listener is deleted here only when the manager gives it back or no manager exists.
    // Otherwise it is not deleted here.
    if (manager && manager->OrphanMessageListener(m_listener))
        delete m_listener;
    else if (!manager)
        delete m_listener;
    if (AudioManager* audio = AudioManager::m_instance) {
        // Frees the sounds added in Init; ids still 0 were never added.
        for (unsigned int id : {m_enterSound, m_exitSound, m_clickSound})
            if (id)
                audio->Delete(id, false);
    }
}

// ---- Building ----

void QFButton::Init(TWindowStyle& style)
{
    TButton::Init(style);
    // The caller owns the returned table, which is deleted once read.
    TLuaTable* graphics = style.GetTable(str("buttongraphics"));
    bool const flipH = style.GetBool(str("flipimagehorz"), false);
    bool const flipV = style.GetBool(str("flipimagevert"), false);
    TRect rect;
    GetWindowRect(&rect);
    // The window starts at its own size and grows to the largest picture.
    unsigned int width = static_cast<unsigned int>(rect.right - rect.left);
    unsigned int height = static_cast<unsigned int>(rect.bottom - rect.top);
    if (graphics) {
        int const count = graphics->GetSize();
        for (int i = 1; i <= count; ++i) {
            str const name = graphics->GetString(static_cast<double>(i), str());
            // An animated texture is tried first and keeps its own draw settings. A plain texture
            // is centred on its floored half size, so 33 x 20 gives a centre of (16, 10).
            std::shared_ptr<TAnimatedTexture> animated = TAnimatedTexture::Get(name, str(), str());
            std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
            // This holds whichever texture was found, so the size growth below works for both
            // kinds.
            std::shared_ptr<TTexture> texture = animated;
            if (!animated) {
                texture = TTexture::Get(name, 0);
                sprite->SetTexture(texture);
                if (texture) {
                    sprite->mDrawSpec.mCenter = TVec2(std::floor(texture->GetWidth() * 0.5f),
                                                      std::floor(texture->GetHeight() * 0.5f));
                    sprite->mDrawSpec.mFlags |= kDrawUseCenter;
                }
            } else {
                sprite->SetTexture(animated);
            }
            if (flipH)
                sprite->mDrawSpec.mFlags |= kDrawFlipH;
            if (flipV)
                sprite->mDrawSpec.mFlags |= kDrawFlipV;
            if (texture) {
                width = std::max(width, texture->GetWidth());
                height = std::max(height, texture->GetHeight());
            }
            // Entry i of the table becomes index i-1, the order ShowSlot counts in.
            m_images.push_back(sprite);
        }
        SetWindowSize(width, height);
        m_current = 0;
        // A period of 0 holds the first frame; see OnTaskAnimate.
        m_framePeriod = U32(style.GetNumber(str("animatespeed"), 0));
        m_loopAnimation = style.GetBool(str("loopanimation"), true);
        m_frame = 0;
        delete graphics;
    }

    // m_onMirror records the on state last applied, so OnTaskAnimate can spot a change.
    m_onMirror = false;
    m_onAlpha = static_cast<float>(style.GetNumber(str("onalpha"), 1.0));
    m_offAlpha = static_cast<float>(style.GetNumber(str("offalpha"), 1.0));
    m_disabledFadeTime = U32(style.GetNumber(str("timedisabledfade"), 0));
    m_disabledAlpha = static_cast<float>(style.GetNumber(str("alphadisabledfade"), 1.0));

    if (TLuaTable* images = style.GetTable(str("images"))) {
        TLuaObjectWrapper* key = nullptr;
        // GetNext walks the table through key, and each entry table is deleted after it is read.
        while (TLuaTable* entry = images->GetNext(&key)) {
            std::shared_ptr<TSprite> sprite =
                TSprite::Create(0, TTexture::Get(entry->GetString("image", str()), 0));
            sprite->mDrawSpec.SetPosition(static_cast<float>(entry->GetNumber("x", 0)),
                                          static_cast<float>(entry->GetNumber("y", 0)));
            m_extraImages.push_back(sprite);
            delete entry;
        }
        delete images;
    }

    // Sounds are added only when an audio manager exists at this point; otherwise the ids stay 0
    // and nothing plays.
    if (AudioManager* audio = AudioManager::m_instance) {
        str const enter = style.GetString(str("soundenter"), str());
        str const exit = style.GetString(str("soundexit"), str());
        str const click = style.GetString(str("soundclick"), str());
        if (enter.length())
            m_enterSound = audio->Add(enter, false);
        if (exit.length())
            m_exitSound = audio->Add(exit, false);
        if (click.length())
            m_clickSound = audio->Add(click, false);
    }
}

void QFButton::PostChildrenInit(TWindowStyle& style)
{
    TButton::PostChildrenInit(style);
    auto read = [&style](char const* x, char const* y) {
        return TVec2(static_cast<float>(style.GetNumber(str(x), 0)), static_cast<float>(style.GetNumber(str(y), 0)));
    };
    m_clickOffset = read("clickxoffset", "clickyoffset");
    m_rolloverOffset = read("rolloverxoffset", "rolloveryoffset");
    m_disabledOffset = read("disabledxoffset", "disabledyoffset");
    m_textClickOffset = read("textclickxoffset", "textclickyoffset");
    m_textRolloverOffset = read("textrolloverxoffset", "textrolloveryoffset");
    m_textDisabledOffset = read("textdisabledxoffset", "textdisabledyoffset");

    // These span every state offset and 0, truncated toward zero. The window moves and grows by
    // this span so each offset stays inside it. For example, a click x of 3 and a rollover x of -2
    // move it 2 left and widen it by 5.
    int const minX = static_cast<int>(std::min({0.0f, m_clickOffset.x, m_rolloverOffset.x, m_disabledOffset.x}));
    int const maxX = static_cast<int>(std::max({0.0f, m_clickOffset.x, m_rolloverOffset.x, m_disabledOffset.x}));
    int const minY = static_cast<int>(std::min({0.0f, m_clickOffset.y, m_rolloverOffset.y, m_disabledOffset.y}));
    int const maxY = static_cast<int>(std::max({0.0f, m_clickOffset.y, m_rolloverOffset.y, m_disabledOffset.y}));

    // The window's place in its parent.
    TRect const rect = GetRect();
    int const left = rect.left + minX;
    int const top = rect.top + minY;
    unsigned int width = static_cast<unsigned int>(rect.right - rect.left + maxX - minX);
    unsigned int height = static_cast<unsigned int>(rect.bottom - rect.top + maxY - minY);
    SetWindowPos(left, top);
    SetWindowSize(width, height);
    // OnTaskAnimate copies this position back into the window on every tick.
    m_positionSpec.SetPosition(static_cast<float>(left), static_cast<float>(top));

    unsigned int const rotate = U32(style.GetNumber(str("rotate"), 0));
    // An odd number of quarter turns swaps the window's width and height.
    if (rotate % 2 == 1) {
        std::swap(width, height);
        SetWindowSize(width, height);
    }
    if (rotate != 0)
        m_imageSpec.mMatrix.Rotate(static_cast<float>(rotate) * 1.5707964f);
    // The picture centre is the floored half of the grown size, shifted by the whole span. For
    // example, 40 wide with a span of 5 gives floor(22.5) + 5 = 27.
    m_imageSpec.SetPosition(std::floor(width * 0.5f) + static_cast<float>(maxX - minX),
                            std::floor(height * 0.5f) + static_cast<float>(maxY - minY));

    if (style.GetString(str("text"), str()).length() > 0) {
        // A fatal fault in the label's data ends the layout here.
        if (!BuildLabel(style))
            return;
    }
    // On/off buttons start drawn at the off opacity.
    if (IsOnOff())
        m_imageSpec.mAlpha = m_offAlpha;
    // One tick is run now so the position and the first frame apply before any draw.
    OnTaskAnimate();
}

// ---- Drawing ----

TVec2 const& QFButton::StateOffset(TVec2 const& disabled, TVec2 const& click, TVec2 const& rollover) const
{
    // A static zero vector lets the no-state case return a reference. Disabled wins over pressed,
    // and pressed wins over hover.
    static TVec2 const none;
    if (m_disabled)
        return disabled;
    if (m_pressed)
        return click;
    if (m_hovered)
        return rollover;
    return none;
}

void QFButton::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    // This only draws inside the renderer's draw pass, and End2d is called only when Begin2d
    // returned true.
    if (!renderer || !renderer->InDraw())
        return;
    bool const began = renderer->Begin2d();
    TDrawSpec const parent = m_imageSpec.Combine(m_fadeSpec);
    TDrawSpec offset;
    TVec2 const& imageOffset = StateOffset(m_disabledOffset, m_clickOffset, m_rolloverOffset);
    offset.SetPosition(imageOffset.x, imageOffset.y);
    // The state offset sits on top of the picture spec and the fade. The extra pictures and the
    // label use the same spec, so they move with the state.
    TDrawSpec const spec = offset.Combine(parent);
    if (m_current < m_images.size())
        m_images[m_current]->Draw(spec, -1);
    for (auto const& extra : m_extraImages)
        extra->Draw(spec, -1);

    DrawLabel(spec);
    if (began)
        renderer->End2d();
}

// ---- The tick ----

void QFButton::ShowSlot(unsigned int slot, bool plusThree)
{
    // Slots are 1-based. A toggle that is on adds 3 only when asked, so slot 3 gives index 5.
    m_current = slot - 1 + ((plusThree && IsToggle() && m_onMirror) ? 3 : 0);
}

bool QFButton::OnTaskAnimate()
{
    // Enable(false) asks for this reset: the press and hover are cleared and the base button is
    // told the mouse left.
    if (m_resetRequest) {
        m_resetRequest = false;
        m_pressed = false;
        m_hovered = false;
        TButton::OnMouseLeave();
    }
    // The window follows the translation row of m_positionSpec, truncated, and is moved only when
    // that differs.
    int const x = static_cast<int>(m_positionSpec.mMatrix.m[2][0]);
    int const y = static_cast<int>(m_positionSpec.mMatrix.m[2][1]);
    if (GetRect().left != x || GetRect().top != y)
        SetWindowPos(x, y);
    // The result tells whether a normal label exists, on every path.
    bool const hasLabel = m_labels[kLabelNormal] != nullptr;
    if (m_images.empty())
        return hasLabel;

    if (!m_disabled && IsOnOff() && IsOn() != m_onMirror) {
        m_onMirror = IsOn();
        float const alpha = m_onMirror ? m_onAlpha : m_offAlpha;
        m_imageSpec.mAlpha = alpha;
        SetLabelAlpha(alpha);
        if (IsToggle())
            m_current = m_onMirror ? m_current + 3 : (m_current >= 3 ? m_current - 3 : m_current);
    }

    TAnimatedSprite* image = m_current < m_images.size() ? m_images[m_current].get() : nullptr;
    // A missing or single-frame picture keeps frame 0 and runs no clock.
    if (!image || image->GetNumFrames() < 2) {
        m_frame = 0;
        return hasLabel;
    }
    DeltaTime* time = DeltaTime::m_instance;
    m_frameClock += time ? time->m_delta : 0;
    // A period of 0 holds the frame: the loop below would never end.
    if (m_framePeriod == 0)
        return hasLabel;
    unsigned int const count = static_cast<unsigned int>(image->GetNumFrames());
    // One frame is stepped per whole period, and any remainder is kept. For example, a period of
    // 100 and a clock of 250 step two frames and leave 50. With looping on, reaching the frame
    // count wraps to 0.
    while (m_frameClock > m_framePeriod) {
        m_frameClock -= m_framePeriod;
        ++m_frame;
        if (m_frame == count && m_loopAnimation)
            m_frame = 0;
        image->SetCurrentFrame(static_cast<int>(m_frame));
    }
    return hasLabel;
}

// ---- The mouse ----

bool QFButton::OnMouseMove(TPoint const& point)
{
    if (m_disabled)
        return true;
    Settings* settings = Settings::m_instance;
    // While the mouse is down or the window is not in the foreground, only the base button reacts:
    // no slot change and no sound.
    if ((settings && settings->m_mouseDown) || !WindowManager::ReadForeground())
        return TButton::OnMouseMove(point);
    if (!m_images.empty())
        ShowSlot(m_pressed ? 2 : 3, true);
    // Only the first move over the button plays the enter sound, and not while pressed, and it
    // restarts the animation.
    if (!m_hovered) {
        if (!m_pressed)
            PlayListed(m_enterSound);
        m_hovered = true;
        m_frame = 0;
        if (m_current < m_images.size())
            m_images[m_current]->SetCurrentFrame(0);
    }
    return TButton::OnMouseMove(point);
}

bool QFButton::OnMouseLeave()
{
    // A disabled button still gives the mouse back: kept as a listener it
    // would take every event meant for the windows beside it.
    if (m_disabled)
        return TButton::OnMouseLeave();
    // While pressed, leaving is ignored and the hover state is kept.
    if (m_pressed)
        return true;
    if (m_hovered) {
        PlayListed(m_exitSound);
        m_hovered = false;
    }
    if (!m_images.empty())
        ShowSlot(1, true);
    m_frame = 0;
    return TButton::OnMouseLeave();
}

bool QFButton::OnMouseDown(TPoint const& point)
{
    if (m_disabled)
        return true;
    if (!m_images.empty()) {
        // This is the pressed picture, index 4 for a toggle that is on. The frame resets only when
        // that picture is missing or has one frame.
        m_current = (IsToggle() && m_onMirror) ? 4 : 1;
        if (m_current >= m_images.size() || m_images[m_current]->GetNumFrames() < 2)
            m_frame = 0;
    }
    PlayListed(m_clickSound);
    m_pressed = true;
    return TButton::OnMouseDown(point);
}

bool QFButton::OnMouseUp(TPoint const& point)
{
    if (m_disabled)
        return true;
    m_pressed = false;
    if (!m_images.empty()) {
        // The point is in the button's own coordinates.
        TRect rect;
        GetWindowRect(&rect);
        // The point is in the button's own coordinates, with half-open ranges: x from 0 to
        // width-1.
        bool const inside =
            point.x >= 0 && point.y >= 0 && point.x < rect.right - rect.left && point.y < rect.bottom - rect.top;
        ShowSlot(inside ? 3 : 1, true);
        m_frame = 0;
    }
    bool const result = TButton::OnMouseUp(point);
    // m_pressed was cleared above, so this runs only if it was set again during the base handling.
    if (m_pressed)
        TButton::OnMouseLeave();
    return result;
}

// ---- Operations ----

void QFButton::Enable(bool enable, bool animate)
{
    // A call for the state already in place does nothing.
    if (enable == !m_disabled)
        return;
    if (!enable) {
        if (IsToggle())
            ShowSlot(m_onMirror ? 4 : 1, false);
        else if (m_images.size() > 3)
            ShowSlot(4, false);
        else
            // No image of its own for the disabled state: the normal one, as
            // the reset clears the hover and the press; the rollover left on
            // would show the button lit under whatever disabled it.
            ShowSlot(1, false);
    } else {
        ShowSlot(IsToggle() && m_onMirror ? 4 : 1, false);
    }
    // The fade runs only when a disabled opacity other than 1 is set. Without animation or a
    // transform manager, it jumps straight to the target.
    if (m_disabledAlpha != 1.0f) {
        float const target = enable ? 1.0f : m_disabledAlpha;
        TransformManager* transforms = TransformManager::m_instance;
        if (!animate || !transforms) {
            m_fadeSpec.mAlpha = target;
        } else {
            // Any running fade is dropped first, then the opacity moves from its current value to
            // the target over timedisabledfade.
            transforms->Delete(&m_fadeTransform);
            auto* set = new TM_InstructionSet();
            set->m_instructions.push_back(new TM_Alpha(m_disabledFadeTime, target, TM_Instruction::ms_useCurrent, 0,
                                                       TM_Instruction::ms_introOutro, true));
            transforms->Add(&m_fadeTransform, set, nullptr, nullptr);
        }
    }
    m_disabled = !enable;
    // Only disabling asks for the reset; enabling cancels a pending one.
    m_resetRequest = !enable;
}

void QFButton::SetAlpha(float alpha)
{
    // On/off buttons scale by their state's opacity. For example, 0.5 while on with an on opacity
    // of 0.8 gives 0.4.
    if (IsOnOff())
        m_imageSpec.mAlpha = alpha * (m_onMirror ? m_onAlpha : m_offAlpha);
    else
        m_imageSpec.mAlpha = alpha;
}

bool QFButton::OnMessageListener(TMessage* message)
{
    // Only these two kinds of message are looked at. It always returns false, so the message still
    // goes on to others.
    if (!message || (message->mType != TMessage::kUserMessageBase && message->mType != TMessage::kModalClosed))
        return false;
    TModalWindow* modal = FindParentModal();
    // Covered means the button sits in a modal whose clock is paused. The fade is paused or
    // resumed only when that changes.
    bool const covered = modal && modal->GetClock().IsPaused();
    if (covered != m_fadePaused) {
        m_fadePaused = covered;
        nbPauseTransform(covered, &m_fadeTransform);
    }
    return false;
}

bool QFButton::ListenerOnMessageListener(void* button, TMessage* message)
{
    // button is the QFButton given to the listener in the constructor.
    return static_cast<QFButton*>(button)->OnMessageListener(message);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Each registrar is made at static start-up with a name, a parent, a description and its keys,
// each key with a kind and a description.
nbDescriptionSchemaRegistrar const s_engineButtonKeys({"Button.engine", "Window", "The keys of the engine's button under every button.",
        {{"graphics", TKeyKind::Table, false, "its pictures: up, down, over (file names)"},
         {"command", TKeyKind::Function, false, "the function run when it is pressed"},
         {"sound", TKeyKind::String, false, "the sound played when it is pressed"},
         {"rolloversound", TKeyKind::String, false, "the sound played when the pointer comes over it"},
         {"mask", TKeyKind::String, false, "its hit mask, a file name"},
         {"type", TKeyKind::Number, false, "its kind: push, toggle, radio"},
         {"scale", TKeyKind::Number, false, "its pictures' size, times"},
         {"sendToParent", TKeyKind::Boolean, false, "its messages go to its parent"},
         {"close", TKeyKind::Boolean, false, "pressing it closes its dialog"},
         {"default", TKeyKind::Boolean, false, "Return presses it"},
         {"cancel", TKeyKind::Boolean, false, "Escape presses it"},
         {"on", TKeyKind::Boolean, false, "a toggle that starts on"},
         {"hflip", TKeyKind::Boolean, false, "its pictures are mirrored left to right"},
         {"vflip", TKeyKind::Boolean, false, "its pictures are mirrored top to bottom"}}});

// The images key points to the Button.image schema below for each entry.
nbDescriptionSchemaRegistrar const s_buttonKeys({"Button", "Button.label", "A button with drawn states, sounds and an optional animation.",
        {{"buttongraphics", TKeyKind::Table, false, "its pictures: up, down, over, disabled (file names or animations)"},
         {"flipimagehorz", TKeyKind::Boolean, false, "its pictures are mirrored left to right"},
         {"flipimagevert", TKeyKind::Boolean, false, "its pictures are mirrored top to bottom"},
         {"animatespeed", TKeyKind::Number, false, "time of one frame of its animation, ms"},
         {"loopanimation", TKeyKind::Boolean, false, "its animation runs again and again"},
         {"onalpha", TKeyKind::Number, false, "opacity while on, 0 to 1"},
         {"offalpha", TKeyKind::Number, false, "opacity while off, 0 to 1"},
         {"timedisabledfade", TKeyKind::Number, false, "the fade when it is disabled or enabled, ms"},
         {"alphadisabledfade", TKeyKind::Number, false, "opacity while disabled, 0 to 1"},
         {"images", TKeyKind::Table, false, "pictures drawn over it, each with \"image\", \"x\" and \"y\"", "Button.image[]"},
         {"soundenter", TKeyKind::String, false, "the sound when the pointer comes over it"},
         {"soundexit", TKeyKind::String, false, "the sound when the pointer leaves it"},
         {"soundclick", TKeyKind::String, false, "the sound when it is pressed"},
         {"rotate", TKeyKind::Number, false, "quarter turns of its pictures"},
         {"clickxoffset", TKeyKind::Number, false, "its pictures while pressed, pixels"},
         {"clickyoffset", TKeyKind::Number, false, "its pictures while pressed, pixels"},
         {"rolloverxoffset", TKeyKind::Number, false, "its pictures under the pointer, pixels"},
         {"rolloveryoffset", TKeyKind::Number, false, "its pictures under the pointer, pixels"},
         {"disabledxoffset", TKeyKind::Number, false, "its pictures while disabled, pixels"},
         {"disabledyoffset", TKeyKind::Number, false, "its pictures while disabled, pixels"},
         {"textclickxoffset", TKeyKind::Number, false, "its text while pressed, pixels"},
         {"textclickyoffset", TKeyKind::Number, false, "its text while pressed, pixels"},
         {"textrolloverxoffset", TKeyKind::Number, false, "its text under the pointer, pixels"},
         {"textrolloveryoffset", TKeyKind::Number, false, "its text under the pointer, pixels"},
         {"textdisabledxoffset", TKeyKind::Number, false, "its text while disabled, pixels"},
         {"textdisabledyoffset", TKeyKind::Number, false, "its text while disabled, pixels"}}});

nbDescriptionSchemaRegistrar const s_buttonImageKeys({"Button.image", nullptr, "A picture drawn over a button.",
        {{"image", TKeyKind::String, false, "the picture, a file name"},
         {"x", TKeyKind::Number, false, "its place on the button, pixels"},
         {"y", TKeyKind::Number, false, "its place on the button, pixels"}}});

}  // namespace
