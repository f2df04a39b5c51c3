/*
 * Implements a slider window: a three-piece rail and a thumb whose place along the rail is the
 * value from 0 to 1. PostChildrenInit reads the description; it loads sounds, the rail images and
 * the three thumb images, lays the rail out across or upright, and resizes the window around it.
 * It must run before the mouse handlers can find a thumb. The thumb's translation in m_thumbSpec
 * is the one piece of state that holds the value: SetPosition writes it, GetValue reads it back,
 * and dragging moves it through SetValue. Mouse handlers swap between the normal, pressed and
 * roll-over thumbs, and OnTaskAnimate steps the current thumb's frames with elapsed time.
 */
#include "framework/widgets/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/widgets/fonttable.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/message.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

namespace {

// The factory handed to the window-class registry in ClassId.
TWindow* SliderDynamicCreate()
{
    return new Slider();
}

// Indexes into m_thumbs, in the order the "graphics" table lists them: entries 1, 2 and 3.
enum { kNormal = 0, kPressed = 1, kRollover = 2 };

// A sprite without a texture measures 0, so missing rail or thumb images add no size.
unsigned int Width(TSprite const& s)
{
    return s.mTexture ? s.mTexture->GetWidth() : 0;
}

unsigned int Height(TSprite const& s)
{
    return s.mTexture ? s.mTexture->GetHeight() : 0;
}

// Resets the sprite's matrix and then applies three steps. It stretches along y by stretch, turns
// by a quarter turn (pi/2) when turned, and moves the chosen centre point to at.
void Place(TSprite& s, TVec2 centre, TVec2 at, float stretch, bool turned)
{
    TDrawSpec& spec = s.mDrawSpec;
    spec.mFlags |= kDrawUseCenter;
    spec.mCenter = centre;
    spec.mMatrix = TMat3();
    if (stretch != 1.0f)
        spec.mMatrix.Scale(1.0f, stretch);
    if (turned)
        spec.mMatrix.Rotate(1.5707964f);
    spec.SetPosition(at.x, at.y);
}

}  // namespace

// The function-local static registers "Slider" once, on the first call, and every later call
// returns the same id.
intptr_t Slider::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("Slider", &SliderDynamicCreate);
    return id;
}

// Gives false when no Settings instance exists.
bool Slider::SettingsMouseDown()
{
    Settings* settings = Settings::m_instance;
    return settings && settings->m_mouseDown;
}

// Matches only Slider itself and TWindow.
bool Slider::IsKindOf(intptr_t classId) const
{
    return classId == ClassId() || classId == TWindow::ClassId();
}

// The rail sprites exist from the start without textures, so they measure 0 until PostChildrenInit
// gives them images.
Slider::Slider()
    : m_railTop(TSprite::Create(0)), m_railMiddle(TSprite::Create(0)), m_railBottom(TSprite::Create(0))
{
}

// Releases the sounds PostChildrenInit added. Ids still 0 were never added, and nothing is
// released without an AudioManager.
Slider::~Slider()
{
    AudioManager* audio = AudioManager::m_instance;
    for (unsigned int id : {m_soundEnter, m_soundExit, m_soundClick, m_soundTick})
        if (id && audio)
            audio->Delete(id, false);
}

// The rail textures are set before "graphics" is checked. Without that table the rail still draws,
// but there are no thumbs, no layout and no value text, and m_currentThumb stays null.
void Slider::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_showValue = style.GetBool(str("showvalue"), false);
    m_loopAnimation = style.GetBool(str("loopanimation"), true);
    m_railInset = LuaBind::ToInt(style.GetNumber(str("xoffset"), 0));
    m_frameTime = LuaBind::ToUnsigned(style.GetNumber(str("animatespeed"), 0));
    m_railTop->SetTexture(TTexture::Get(style.GetString(str("railtop"), str()), 0));
    m_railMiddle->SetTexture(TTexture::Get(style.GetString(str("railmiddle"), str()), 0));
    m_railBottom->SetTexture(TTexture::Get(style.GetString(str("railbottom"), str()), 0));
    m_textClickOffset = TVec2(static_cast<float>(style.GetNumber(str("textclickxoffset"), 0)),
                              static_cast<float>(style.GetNumber(str("textclickyoffset"), 0)));
    m_textRolloverOffset = TVec2(static_cast<float>(style.GetNumber(str("textrolloverxoffset"), 0)),
                                 static_cast<float>(style.GetNumber(str("textrolloveryoffset"), 0)));
    int const w = GetWindowWidth();
    int const h = GetWindowHeight();

    TLuaTable* graphics = style.GetTable(str("graphics"));
    if (!graphics) {
        LogError("graphicsTable", str(__FILE__), __LINE__, true);
        return;
    }
    if (AudioManager* audio = AudioManager::m_instance) {
        unsigned int* ids[] = {&m_soundEnter, &m_soundExit, &m_soundClick, &m_soundTick};
        char const* keys[] = {"soundenter", "soundexit", "soundclick", "soundtick"};
        for (int i = 0; i < 4; ++i) {
            str const name = style.GetString(str(keys[i]), str());
            if (name.length() != 0)
                *ids[i] = audio->Add(name, false);
        }
    }
    // Tries each name as an animated texture first, and otherwise as a plain texture centred on
    // its middle. Integer halves are used: 33 by 20 gives a centre of (16, 10).
    for (int i = 1; i <= 3; ++i) {
        str const name = graphics->GetString(static_cast<double>(i), str());
        std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(name, str(), str());
        std::shared_ptr<TAnimatedSprite> thumb = TAnimatedSprite::Create(0);
        if (animation) {
            thumb->SetTexture(animation);
        } else {
            std::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
            thumb->SetTexture(texture);
            if (texture)
                thumb->mDrawSpec.mCenter = TVec2(static_cast<float>(texture->GetWidth() / 2),
                                                 static_cast<float>(texture->GetHeight() / 2));
            thumb->mDrawSpec.mFlags |= kDrawUseCenter;
        }
        m_thumbs.push_back(thumb);
    }
    delete graphics;
    // Exactly three thumbs exist here, so index kNormal is always present.
    m_currentThumb = m_thumbs[kNormal].get();
    m_halfThumbW = Width(*m_currentThumb) / 2;
    m_halfThumbH = Height(*m_currentThumb) / 2;

    // Missing rail images measure 0.
    float const thickness =
        static_cast<float>(std::max({Width(*m_railTop), Width(*m_railMiddle), Width(*m_railBottom)}));
    float const topH = static_cast<float>(Height(*m_railTop));
    float const midH = static_cast<float>(Height(*m_railMiddle));
    float const bottomH = static_cast<float>(Height(*m_railBottom));
    // across is the thumb's centre across the rail: yoffset plus half the widest rail piece. With
    // yoffset 0 and thickness 10, that is 5.
    float const across = static_cast<float>(style.GetNumber(str("yoffset"), 0)) + std::floor(thickness / 2);
    m_thumbSpec.SetPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
    TRect const rect = GetRect();
    // A square window counts as upright.
    m_vertical = !(w > h);
    float const halfAcross = static_cast<float>(m_vertical ? m_halfThumbW : m_halfThumbH);
    // before is the room added ahead of the rail so the thumb's half-size fits. A 30 pixel thumb
    // gives a half of 15; with across 5 that makes before 10. after is then max(0, 10 - 5 - 15) =
    // 0.
    int const before = std::max(0, static_cast<int>(halfAcross - across));
    int const after = std::max(0, static_cast<int>(thickness - across - halfAcross));
    // middle is the rail's centre line across the enlarged window: 10 / 2 + 10 = 15 in the
    // example.
    float const middle = thickness / 2 + static_cast<float>(before);
    if (!m_vertical) {
        // The middle piece is stretched to fill what the two ends leave. For a width of 200, ends
        // of 10 each and a middle of 20, the stretch is 9. A middle of height 0 keeps a stretch of
        // 1.
        float const stretch = midH > 0 ? (static_cast<float>(w) - topH - bottomH) / midH : 1.0f;
        // Lying across, every piece is turned a quarter turn. The bottom piece starts at x 0, the
        // top piece ends at x w, and the middle piece starts at bottomH.
        Place(*m_railBottom, TVec2(Width(*m_railBottom) / 2.0f, bottomH), TVec2(0, middle), 1.0f, true);
        Place(*m_railTop, TVec2(Width(*m_railTop) / 2.0f, 0), TVec2(static_cast<float>(w), middle), 1.0f, true);
        Place(*m_railMiddle, TVec2(Width(*m_railMiddle) / 2.0f, midH), TVec2(bottomH, middle), stretch, true);
        m_thumbSpec.mMatrix.m[2][1] = across + static_cast<float>(before);
        // The window grows across by before plus after and moves back by before, so the rail keeps
        // its place on screen.
        SetWindowSize(static_cast<unsigned int>(w),
                      static_cast<unsigned int>(thickness + static_cast<float>(before + after)));
        SetWindowPos(rect.left, rect.top - before);
    } else {
        // Upright, the top piece sits at y 0 and the middle piece starts at topH. The bottom piece
        // is pivoted on its lower edge at y h.
        float const stretch = midH > 0 ? (static_cast<float>(h) - topH - bottomH) / midH : 1.0f;
        float const centre = thickness / 2;
        Place(*m_railTop, TVec2(centre, 0), TVec2(middle, 0), 1.0f, false);
        Place(*m_railMiddle, TVec2(centre, 0), TVec2(middle, topH), stretch, false);
        Place(*m_railBottom, TVec2(centre, bottomH), TVec2(middle, static_cast<float>(h)), 1.0f, false);
        m_thumbSpec.mMatrix.m[2][0] = across + static_cast<float>(before);
        SetWindowSize(static_cast<unsigned int>(thickness + static_cast<float>(before + after)),
                      static_cast<unsigned int>(h));
        SetWindowPos(rect.left - before, rect.top);
    }

    if (!m_showValue)
        return;
    TLuaTable* font = style.GetTable(str("font"));
    if (!font) {
        LogError("font", str(__FILE__), __LINE__, true);
        return;
    }
    FontTable const entries = ReadFontTable(font);
    delete font;
    float const shadowOffset = static_cast<float>(style.GetNumber(str("dropshadowoffset"), 0));
    TColor const shadowColour = style.GetColor(str("dropshadowcolor"), TColor{0, 0, 0, 1});
    unsigned int const flags = LuaBind::ToUnsigned(style.GetNumber(str("flags"), 0));
    // Restores the full thumb size: 16 * 2 + 33 % 2 = 33.
    unsigned int const thumbW = m_halfThumbW * 2 + Width(*m_currentThumb) % 2;
    unsigned int const thumbH = m_halfThumbH * 2 + Height(*m_currentThumb) % 2;
    // The value text box is the thumb's size and is drawn with the thumb's spec, so it follows the
    // thumb.
    m_valueText = TTextSprite::Create(thumbW, thumbH, flags, entries.name.c_str(), entries.size, entries.colour, 0);
    m_valueText->mDrawSpec.mMatrix.m[2][0] += static_cast<float>(LuaBind::ToInt(style.GetNumber(str("textxoffset"), 0)));
    m_valueText->mDrawSpec.mMatrix.m[2][1] += static_cast<float>(LuaBind::ToInt(style.GetNumber(str("textyoffset"), 0)));
    // The shadow is a child of the value text on layer -1, moved by dropshadowoffset on both axes;
    // it gets the same number in SetValue.
    if (shadowOffset != 0) {
        m_valueShadow = TTextSprite::Create(thumbW, thumbH, flags, entries.name.c_str(), entries.size, shadowColour, 0);
        m_valueShadow->SetLayer(-1);
        m_valueShadow->mDrawSpec.SetPosition(shadowOffset, shadowOffset);
        m_valueText->AddChild(m_valueShadow);
    }
}

void Slider::SetValue(float value)
{
    if (!(value > 0))
        value = 0;
    else if (value >= 1)
        value = 1;
    if (m_showValue && m_valueText) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value * 99.0f));
        m_valueText->SetText(str(text));
        if (m_valueShadow)
            m_valueShadow->SetText(str(text));
    }
    SetPosition(value);
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->PostWindowMessage(new TMessage(TMessage::kSliderValChanged, GetName(), GetParent()));
}

// The thumb's centre moves between the inset and the length minus the inset. With length 200 and
// inset 10, the span is 180, and a thumb at 100 gives (100 - 10) / 180 = 0.5.
float Slider::GetValue() const
{
    float const span = Length() - 2.0f * static_cast<float>(m_railInset);
    // No room to move: the value is 0.
    if (!(span > 0))
        return 0;
    float const value = (AlongRail() - static_cast<float>(m_railInset)) / span;
    return std::clamp(value, 0.0f, 1.0f);
}

// The inverse of GetValue: 0.5 gives 10 + 0.5 * 180 = 100 in the example above. Values outside
// 0..1 place the thumb off the rail.
void Slider::SetPosition(float value)
{
    AlongRail() = static_cast<float>(m_railInset) + value * (Length() - 2.0f * static_cast<float>(m_railInset));
}

// Draws only inside a renderer's draw. It opens 2D drawing when needed and closes only what it
// opened. The thumb's spec is combined with the rail's, so the rail alpha also fades the thumb and
// the value text.
void Slider::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !renderer->InDraw())
        return;
    bool const began = !renderer->In2d() && renderer->Begin2d();
    TDrawSpec const thumb = m_thumbSpec.Combine(m_railSpec);
    m_railMiddle->Draw(m_railSpec, -1);
    m_railTop->Draw(m_railSpec, -1);
    m_railBottom->Draw(m_railSpec, -1);
    if (m_currentThumb)
        m_currentThumb->Draw(thumb, -1);
    if (m_showValue && m_valueText) {
        // The value text shifts by the click offset while dragging and by the roll-over offset
        // while hovered; otherwise it sits on the thumb.
        if (m_dragging || m_hovered) {
            TDrawSpec const shift(m_dragging ? m_textClickOffset : m_textRolloverOffset);
            m_valueText->Draw(shift.Combine(thumb), -1);
        } else {
            m_valueText->Draw(thumb, -1);
        }
    }
    if (began)
        renderer->End2d();
}

// Accumulates elapsed time and steps one frame for each whole frame time passed. With a frame time
// of 100 and 250 accumulated, it steps twice and keeps 50. Without looping, m_frame keeps counting
// and the shown frame stays on the last one. It always returns false.
bool Slider::OnTaskAnimate()
{
    if (!m_currentThumb)
        return false;
    int const frames = m_currentThumb->GetNumFrames();
    // One frame, or no frame time to step by: the first frame stays.
    if (frames < 2 || m_frameTime == 0) {
        m_frame = 0;
        return false;
    }
    m_frameClock += DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
    while (m_frameClock > m_frameTime) {
        m_frameClock -= m_frameTime;
        ++m_frame;
        if (m_frame == frames && m_loopAnimation)
            m_frame = 0;
        m_currentThumb->SetCurrentFrame(std::min(m_frame, frames - 1));
    }
    return false;
}

// Tests the point against a box of the thumb's size around the thumb's translation, with half-open
// edges. A centre of (100, 15) and a 33 by 30 thumb cover x 84 to 116 and y 0 to 29.
bool Slider::InThumb(TPoint const& point) const
{
    if (!m_currentThumb)
        return false;
    int const left = static_cast<int>(m_thumbSpec.mMatrix.m[2][0] - static_cast<float>(m_halfThumbW));
    int const top = static_cast<int>(m_thumbSpec.mMatrix.m[2][1] - static_cast<float>(m_halfThumbH));
    return point.x >= left && point.x < left + static_cast<int>(Width(*m_currentThumb)) && point.y >= top &&
           point.y < top + static_cast<int>(Height(*m_currentThumb));
}

// An index past the list is ignored; with no thumbs, m_currentThumb stays null.
void Slider::UseThumb(size_t index)
{
    if (index < m_thumbs.size())
        m_currentThumb = m_thumbs[index].get();
}

void Slider::PlaySound(unsigned int id)
{
    if (id && AudioManager::m_instance)
        AudioManager::m_instance->Play(id);
}

// Always reports the event as handled. The grab offset is the thumb's centre minus the pointer, so
// the thumb does not jump to the pointer.
bool Slider::OnMouseDown(TPoint const& point)
{
    if (m_disabled || !InThumb(point))
        return true;
    m_dragging = true;
    UseThumb(kPressed);
    m_dragOffsetX = static_cast<int>(m_thumbSpec.mMatrix.m[2][0] - static_cast<float>(point.x));
    m_dragOffsetY = static_cast<int>(m_thumbSpec.mMatrix.m[2][1] - static_cast<float>(point.y));
    PlaySound(m_soundClick);
    return true;
}

bool Slider::OnMouseMove(TPoint const& point)
{
    if (m_disabled || m_thumbs.empty())
        return true;
    // A button held down before the pointer came over the slider neither drags nor highlights.
    bool const buttonHeld = ms_mouseDown && ms_mouseDown();
    if (buttonHeld && !m_dragging)
        return true;
    if (!m_dragging) {
        if (InThumb(point)) {
            // The enter sound plays only on the first move over the thumb. The slider adds itself
            // as a mouse listener; OnMouseLeave removes it again.
            if (!m_hovered)
                PlaySound(m_soundEnter);
            UseThumb(kRollover);
            if (TWindowManager* manager = TWindowManager::GetInstance())
                manager->AddMouseListener(this);
            m_hovered = true;
        } else if (m_hovered) {
            OnMouseLeave();
        }
        return true;
    }
    // The number shown before the move, compared after it to decide on the tick sound.
    int const shown = static_cast<int>(GetValue() * 99.0f);
    float const p = static_cast<float>(m_vertical ? point.y : point.x);
    float const offset = static_cast<float>(m_vertical ? m_dragOffsetY : m_dragOffsetX);
    float const inset = static_cast<float>(m_railInset);
    float const span = Length() - 2.0f * inset;
    float const centre = AlongRail();
    // A pointer exactly on the thumb's centre changes nothing.
    if (p == centre)
        return true;
    // Only the side the pointer moves towards is clamped: 0 towards the start, span towards the
    // end. The thumb's new centre, inset plus along, is the pointer plus the grab offset: a
    // pointer at 110 with no offset gives along 100.
    float along = p < centre ? std::max(0.0f, p - inset + offset) : std::min(span, p - inset + offset);
    // No room to move: the value is 0.
    SetValue(span > 0 ? along / span : 0.0f);
    // A tick plays when the shown number changes, as from 49 to 50.
    if (m_soundTick && static_cast<int>(GetValue() * 99.0f) != shown)
        PlaySound(m_soundTick);
    return true;
}

// Returns to the normal thumb even when the pointer is still over it. m_hovered stays set, so the
// next move shows the roll-over thumb without the enter sound.
bool Slider::OnMouseUp(TPoint const&)
{
    if (!m_disabled && m_dragging) {
        m_dragging = false;
        UseThumb(kNormal);
    }
    return true;
}

// Ignored while dragging, so the pressed thumb stays until the button is released.
bool Slider::OnMouseLeave()
{
    if (m_hovered && !m_dragging && !m_disabled) {
        if (TWindowManager* manager = TWindowManager::GetInstance())
            manager->RemoveMouseListener(this);
        m_hovered = false;
        UseThumb(kNormal);
        PlaySound(m_soundExit);
    }
    return true;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// The engine's own slider reads a "Slider" description where the game's is
// not registered (the engine's tests of the demo's dialogs): its keys may
// stand beside the game's.
nbDescriptionSchemaRegistrar const s_engineSliderKeys({"Slider.engine", "Window", "The keys of the engine's own slider.",
        {{"value", TKeyKind::Number, false, "its first value, 0 to 1"},
         {"hslider", TKeyKind::Any, false, "it lies across rather than upright"},
         {"scale", TKeyKind::Number, false, "its pictures' size, times"},
         {"railtop", TKeyKind::String, false, "the rail's first end, a file name"},
         {"railmid", TKeyKind::String, false, "the rail's middle, a file name"},
         {"railbot", TKeyKind::String, false, "the rail's last end, a file name"},
         {"sliderimage", TKeyKind::String, false, "the knob, a file name"},
         {"sliderrollimage", TKeyKind::String, false, "the knob under the pointer, a file name"}}});

// "graphics" is the one required key, the same table whose absence makes PostChildrenInit log an
// error.
nbDescriptionSchemaRegistrar const s_sliderKeys({"Slider", "Slider.engine", "A slider along a rail.",
        {{"showvalue", TKeyKind::Boolean, false, "its value is shown as text"},
         {"loopanimation", TKeyKind::Boolean, false, "its knob's animation runs again and again"},
         {"xoffset", TKeyKind::Number, false, "the rail's inset, pixels"},
         {"yoffset", TKeyKind::Number, false, "the knob across the rail, pixels"},
         {"animatespeed", TKeyKind::Number, false, "time of one frame of the knob, ms"},
         {"railtop", TKeyKind::String, false, "the rail's first end, a file name"},
         {"railmiddle", TKeyKind::String, false, "the rail's middle, a file name"},
         {"railbottom", TKeyKind::String, false, "the rail's last end, a file name"},
         {"textclickxoffset", TKeyKind::Number, false, "the value text while pressed, pixels"},
         {"textclickyoffset", TKeyKind::Number, false, "the value text while pressed, pixels"},
         {"textrolloverxoffset", TKeyKind::Number, false, "the value text under the pointer, pixels"},
         {"textrolloveryoffset", TKeyKind::Number, false, "the value text under the pointer, pixels"},
         {"textxoffset", TKeyKind::Number, false, "the value text, pixels"},
         {"textyoffset", TKeyKind::Number, false, "the value text, pixels"},
         {"graphics", TKeyKind::Table, true, "the knob's pictures: up, down, over (file names)"},
         {"font", TKeyKind::Table, false, "the value text's font: file, size, colour"},
         {"dropshadowoffset", TKeyKind::Number, false, "the value text's shadow, pixels"},
         {"dropshadowcolor", TKeyKind::Table, false, "the shadow's colour: red, green, blue, alpha from 0 to 1"},
         {"flags", TKeyKind::Number, false, "the value text's alignment flags"},
         {"soundenter", TKeyKind::String, false, "the sound when the pointer comes over it"},
         {"soundexit", TKeyKind::String, false, "the sound when the pointer leaves it"},
         {"soundclick", TKeyKind::String, false, "the sound when it is pressed"},
         {"soundtick", TKeyKind::String, false, "the sound of each step"}}});

}  // namespace
