/*
 * Builds tutorial pop-ups from a shared "info" table and one entry table each, and runs each
 * pop-up through animations whose completion callbacks set its state. A GameplayTutorial owns an
 * arrow sprite and a dialog sprite that carries a text child. Show queues an alpha fade on the
 * shared popup spec and a looping two-step move of the arrow between its home and far point. Hide
 * queues the reverse fade, and its callback marks the pop-up hidden and then calls the pending
 * callback. The controller keeps only the entries whose bit is not set in the player's
 * seen-tutorials mask, has at most one current pop-up, passes draw, pause and resume on to it, and
 * records its index as seen when it is hidden.
 */
#include "framework/adventure/gameplaytutorial.h"

#include <cmath>

#include "framework/adventure/mapprogress.h"
#include "framework/adventure/mapscript.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/platform/platform.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// Converts "arrowrotation", which the constructor treats as a fraction of a full turn, into
// radians for the direction of the bounce.
constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

// m_popupSpec is declared before m_popupTransform, so it exists when the transform is bound to it;
// the transform's alpha animations change the spec that Draw hands to both sprites.
GameplayTutorial::GameplayTutorial(TLuaTable* info, TLuaTable* entry)
    : m_popupTransform(m_popupSpec)
{
    m_arrow = TSprite::Create(0);
    // The arrow's transform is bound to the arrow's own draw spec, so moving the transform moves
    // the arrow.
    m_arrowTransform = std::make_unique<TM_Transform2D>(m_arrow->mDrawSpec);
    m_dialog = TSprite::Create(0);

    // Per-tip values come from entry and shared ones from info; a missing key gives an empty
    // string or zero.
    m_name = entry->GetString("name", str());
    m_index = static_cast<unsigned int>(LuaBind::ToInt(entry->GetNumber("index", 0)));
    m_fadeTime = LuaBind::ToUnsigned(info->GetNumber("fadetime", 0));
    m_arrowTime = LuaBind::ToUnsigned(info->GetNumber("arrowtime", 0));
    m_arrowDistance = static_cast<float>(info->GetNumber("arrowdist", 0));

    // On a missing bounds or font table the constructor reports a fatal error and returns early:
    // the sprites exist but have no textures and no text, and the state stays kHidden.
    TLuaTable* bounds = info->GetTable("bounds");
    if (!bounds) {
        LogError("No bounds table.", str(__FILE__), __LINE__, true);
        return;
    }
    TLuaTable* font = info->GetTable("font");
    if (!font) {
        LogError("No font table.", str(__FILE__), __LINE__, true);
        // The tables returned by GetTable are deleted by this code, so bounds has to be freed on
        // this early return as well.
        delete bounds;
        return;
    }

    // The arrow turns clockwise on screen by its rotation, about its point.
    float const rotation = static_cast<float>(entry->GetNumber("arrowrotation", 0));
    m_arrow->SetTexture(TTexture::Get(info->GetString("arrowimage", str()), 0));
    m_arrowTransform->SetX(static_cast<float>(entry->GetNumber("arrowx", 0)));
    m_arrowTransform->SetY(static_cast<float>(entry->GetNumber("arrowy", 0)));
    m_arrow->mDrawSpec.mCenter = TVec2(static_cast<float>(info->GetNumber("arrowcenterx", 0)),
                                       static_cast<float>(info->GetNumber("arrowcentery", 0)));
    m_arrow->mDrawSpec.mFlags |= kDrawUseCenter;
    m_arrowTransform->SetZrotation(-rotation);

    std::shared_ptr<TTexture> dialog = TTexture::Get(info->GetString("dialog", str()), 0);
    m_dialog->SetTexture(dialog);
    m_dialog->mDrawSpec.SetPosition(static_cast<float>(entry->GetNumber("dialogx", 0)),
                                    static_cast<float>(entry->GetNumber("dialogy", 0)));
    // The centre is set only when the texture loaded; integer halving turns a 301 x 200 image into
    // the centre (150, 100).
    if (dialog)
        m_dialog->mDrawSpec.mCenter = TVec2(static_cast<float>(dialog->GetWidth() / 2),
                                            static_cast<float>(dialog->GetHeight() / 2));
    m_dialog->mDrawSpec.mFlags |= kDrawUseCenter;

    // MakeText attaches the text to m_dialog and localises m_name, so both have to be set before
    // this call.
    MakeText(bounds, font);

    // Home is the arrow's configured position; far lies m_arrowDistance away along the rotation.
    // Example: rotation 0.25 and distance 20 give angle pi/2, (cos, sin) = (0, 1), so far = home +
    // (0, 20).
    m_arrowHome = TVec2(m_arrowTransform->GetX(), m_arrowTransform->GetY());
    float const angle = kTwoPi * rotation;
    m_arrowFar = m_arrowHome + TVec2(std::cos(angle), std::sin(angle)) * m_arrowDistance;

    delete font;
    delete bounds;
}

GameplayTutorial::~GameplayTutorial()
{
    // The transforms take their animations and callbacks with them; the
    // arrow's goes before its sprite.
    m_arrowTransform.reset();
}

void GameplayTutorial::MakeText(TLuaTable* bounds, TLuaTable* font)
{
    // The font table is read by position: [1] the face, [2] the starting line height, [3] the
    // colour.
    unsigned int const width = LuaBind::ToUnsigned(bounds->GetNumber("w", 0));
    unsigned int const height = LuaBind::ToUnsigned(bounds->GetNumber("h", 0));
    str const face = font->GetString(1.0, str());
    m_lineHeight = LuaBind::ToUnsigned(font->GetNumber(2.0, 0));
    TColor const colour = font->GetColor(3.0, TColor{0, 0, 0, 0});
    m_text = TTextSprite::Create(width, height, 1, face.c_str(), m_lineHeight, colour, 1);
    // If the text sprite cannot be created, the dialog has no text child and m_lineHeight keeps
    // the font's value.
    if (!m_text)
        return;
    m_text->SetText(nbLocalisedText(m_name));
    m_dialog->AddChild(m_text);
    // Lowered until nothing needs scrolling, but never below one pixel.
    while (m_lineHeight > 1 && m_text->GetMaxScroll(TDrawSpec()) != 0)
        m_text->SetLineHeight(--m_lineHeight);
    m_text->SetFlags(5);
}

void GameplayTutorial::Show(TVec2 point)
{
    // The stroke is kept when the arrow moves to a new home. Example: home (100, 100), far (100,
    // 120) and point (40, 50) give far (40, 70).
    if (point != TVec2(0, 0)) {
        TVec2 const stroke = m_arrowFar - m_arrowHome;
        m_arrowHome = point;
        m_arrowFar = point + stroke;
    }
    // The popup alpha fades between 0 and 1 over m_fadeTime; its callback switches the state to
    // kShown.
    nbAddQueue(&m_popupTransform,
               nbInstructionSet({new TM_Alpha(m_fadeTime, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true)}),
               nullptr, new TM_TransformCallback{this, &CallbackFadeInComplete});
    // A bounce from an earlier showing would fight this one.
    if (TransformManager* transforms = TransformManager::m_instance)
        transforms->Delete(m_arrowTransform.get());
    // The arrow moves home to far, then far to home, each move lasting m_arrowTime.
    unsigned int const queue = nbAddQueue(
        m_arrowTransform.get(),
        nbInstructionSet({new TM_Move(m_arrowTime, m_arrowHome, m_arrowFar, false, 0, TM_Instruction::ms_introOutro, true)}),
        nbInstructionSet({new TM_Move(m_arrowTime, m_arrowFar, m_arrowHome, false, 0, TM_Instruction::ms_introOutro, true)}),
        nullptr);
    // Looping is requested only when nbAddQueue returned a nonzero queue id.
    if (queue)
        TransformManager::m_instance->Loop(queue, true);
    // The state is set right away, so Draw shows the pop-up from the first frame of its fade.
    m_state = kFadingIn;
}

void GameplayTutorial::Hide(Callback* done)
{
    // The fade-out's callback sets kHidden and then runs done, which is stored below.
    nbAddQueue(&m_popupTransform,
               nbInstructionSet({new TM_Alpha(m_fadeTime, 0.0f, 1.0f, 0, TM_Instruction::ms_introOutro, true)}),
               nullptr, new TM_TransformCallback{this, &CallbackFadeOutComplete});
    m_state = kFadingOut;
    m_pending = done;
}

void GameplayTutorial::Draw()
{
    // While fading, both sprites are drawn under m_popupSpec and so share its alpha.
    if (m_state == kHidden)
        return;
    m_dialog->Draw(m_popupSpec);
    m_arrow->Draw(m_popupSpec);
}

// Pausing covers the fade and the arrow bounce together, so the two stay in step.
void GameplayTutorial::Pause() { nbPauseTransforms(true, {&m_popupTransform, m_arrowTransform.get()}); }

void GameplayTutorial::Resume() { nbPauseTransforms(false, {&m_popupTransform, m_arrowTransform.get()}); }

TPoint GameplayTutorial::GetArrowPosition() const
{
    // This reads the transform, so the result follows the bounce as it happens.
    return TPoint{static_cast<int>(m_arrowTransform->GetX()), static_cast<int>(m_arrowTransform->GetY())};
}

void GameplayTutorial::CallbackFadeInComplete(void* context, TM_Transform*)
{
    static_cast<GameplayTutorial*>(context)->m_state = kShown;
}

void GameplayTutorial::CallbackFadeOutComplete(void* context, TM_Transform* transform)
{
    auto* tutorial = static_cast<GameplayTutorial*>(context);
    tutorial->m_state = kHidden;
    // m_pending is cleared before the call, so a callback that hides a pop-up again can store a
    // new pending callback without it being wiped afterwards.
    if (Callback* pending = tutorial->m_pending) {
        tutorial->m_pending = nullptr;
        pending->Call(transform);
    }
}

GameplayTutorialController::GameplayTutorialController(TLuaTable* tutorials)
{
    // Without an "info" entry the controller stays empty and every later call does nothing.
    TLuaTable* info = tutorials ? tutorials->GetTable("info") : nullptr;
    if (!info) {
        LogError("No info table", str(__FILE__), __LINE__, true);
        return;
    }
    // A bitmask with one bit per seen tutorial index.
    unsigned int const shown = PlayerProgress::TutorialsShown();
    nbForEachEntry(*tutorials, [&](TLuaObjectWrapper const& key, TLuaTable& entry) {
        // The "info" key and any entry that is not a table are skipped.
        if (key.AsString() != str("info") && nbHoldsTable(&entry)) {
            // Only the byte's eight bits are ever set: a higher index is
            // never seen.
            unsigned int const index = static_cast<unsigned int>(LuaBind::ToInt(entry.GetNumber("index", 0)));
            // Example: shown = 0b101 skips index 2 and keeps index 1; an index of 8 or more is
            // always kept.
            if (index >= 8 || !(shown & (1u << index)))
                m_tutorials.push_back(std::make_shared<GameplayTutorial>(info, &entry));
        }
    });
    // The entry tables come from the iteration and are not stored by the tutorials; only info was
    // fetched here and has to be freed.
    delete info;
}

void GameplayTutorialController::ShowTutorial(str const& name, TVec2 point)
{
    // Linear search by name; when names repeat, only the first match can ever be shown.
    for (auto const& tutorial : m_tutorials)
        if (tutorial->GetName() == name) {
            m_current = tutorial.get();
            m_current->Show(point);
            return;
        }
}

void GameplayTutorialController::HideTutorial(Callback* done)
{
    if (!m_current)
        return;
    // m_current stays set after hiding, so Draw keeps drawing it through the fade-out until its
    // state turns kHidden.
    m_current->Hide(done);
    unsigned int const index = m_current->GetIndex();
    // The seen bit is recorded only for indices under 8 and only while a progress instance exists.
    if (index < 8 && PlayerProgress::ms_instance)
        PlayerProgress::ms_instance->AddTutorialShown(index);
}

TPoint GameplayTutorialController::GetCurrentArrowPosition() const
{
    return m_current ? m_current->GetArrowPosition() : TPoint{0, 0};
}

void GameplayTutorialController::Draw()
{
    if (m_current)
        m_current->Draw();
}

void GameplayTutorialController::Pause()
{
    if (m_current)
        m_current->Pause();
}

void GameplayTutorialController::Resume()
{
    if (m_current)
        m_current->Resume();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_tutorialsKeys({"Gameplay.tutorials", nullptr, "The tips for a new player: \"info\" and one entry per tip.",
        {{"info", TKeyKind::Table, true, "what every tip shares", "Gameplay.tutorialinfo"},
         {"[]", TKeyKind::Table, false, "one tip", "Gameplay.tutorial"}}});

nbDescriptionSchemaRegistrar const s_tutorialInfoKeys({"Gameplay.tutorialinfo", nullptr, "What every tip shares.",
        {{"fadetime", TKeyKind::Number, false, "its fade, ms"},
         {"arrowtime", TKeyKind::Number, false, "one bob of the arrow, ms"},
         {"arrowdist", TKeyKind::Number, false, "the arrow's bob, pixels"},
         {"bounds", TKeyKind::Table, false, "the text's box: w, h in pixels"},
         {"font", TKeyKind::Table, false, "its font: file, size, colour"},
         {"arrowimage", TKeyKind::String, false, "the arrow's picture, a file name"},
         {"arrowcenterx", TKeyKind::Number, false, "the arrow's point, pixels"},
         {"arrowcentery", TKeyKind::Number, false, "the arrow's point, pixels"},
         {"dialog", TKeyKind::String, false, "the box's picture, a file name"}}});

nbDescriptionSchemaRegistrar const s_tutorialKeys({"Gameplay.tutorial", nullptr, "One tip.",
        {{"name", TKeyKind::String, false, "its string-table name"},
         {"index", TKeyKind::Number, false, "its bit in the profile, 0 to 31"},
         {"dialogx", TKeyKind::Number, false, "its box's centre, pixels"},
         {"dialogy", TKeyKind::Number, false, "its box's centre, pixels"},
         {"arrowx", TKeyKind::Number, false, "the arrow's rest point, pixels"},
         {"arrowy", TKeyKind::Number, false, "the arrow's rest point, pixels"},
         {"arrowrotation", TKeyKind::Number, false, "the arrow's direction, turns clockwise from pointing right"}}});

}  // namespace
