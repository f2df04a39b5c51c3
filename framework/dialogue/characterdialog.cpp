/*
 * Shows one dialogue line: a portrait slides in, a speech bubble with text fades in, the line is
 * voiced or just read, then the bubble fades out and the character may slide away. Build reads the
 * line's table and the shared style table once; a missing table leaves m_usable false. Each step
 * is a TransformManager animation whose completion callback, given this dialogue as context,
 * starts the next: slide-in, fade-in, StartSpeech, FadeOutBubble, then hand-over, slide-out or
 * Complete. m_speaking and m_reading together decide when the fade-out starts.
 */
#include "framework/dialogue/characterdialog.h"

#include <algorithm>
#include <memory>
#include <string>

#include "framework/audio/dialogaudio.h"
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

// The lines the reports of this file name: the log readers key on them.
constexpr int kLineVoice = 55;
constexpr int kLineInfo = 62;
constexpr int kLineCharacter = 70;
constexpr int kLineFont = 78;
constexpr int kLineBounds = 86;

// These return references to the matrix's m[2][0] and m[2][1], which this file treats as a
// placement's x and y, so callers can assign through them.
float& X(TDrawSpec& spec) { return spec.mMatrix.m[2][0]; }
float& Y(TDrawSpec& spec) { return spec.mMatrix.m[2][1]; }

// A texture's size; one that did not load counts as 0 x 0.
void SizeOf(std::shared_ptr<TTexture> const& texture, float* w, float* h)
{
    *w = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    *h = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
}

// The voice's sound-list name with the volume group as an option.
str VoiceName(str const& sound, int group)
{
    // Group 0 keeps the name as it is; otherwise the group is appended, so "hello" with group 3
    // becomes "hello?group=3".
    if (group == 0)
        return sound;
    std::string name = sound.c_str();
    name += name.find('?') == std::string::npos ? "?group=" : "group=";
    name += std::to_string(group);
    return str(name.c_str());
}

// How long a line stays up at the least, voiced or not: long enough to read
// it at an easy pace, and never a mere flash.
unsigned int ReadingTime(str const& text)
{
    constexpr unsigned int kPerCharacter = 60, kShortest = 2000;
    unsigned int characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so "héllo" counts
    // 5, not 6; a null c_str ends the loop at once.
    for (char const* c = text.c_str(); c && *c; ++c)
        characters += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;  // code points, not bytes
    // Worked: 5 characters give 300 ms, raised to the 2000 ms floor; 50 characters give 3000 ms.
    return std::max(kShortest, characters * kPerCharacter);
}

TransformManager* Manager()
{
    // Null when no transform manager exists; AddAnimation then drops its instruction and
    // FadeOutBubble skips its deletes.
    return TransformManager::m_instance;
}

}  // namespace

void CharacterDialog::SoundCallBack::OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>)
{
    // Cleared first so FadeOutBubble does not try to stop a voice that has already ended.
    m_owner->m_speaking = false;
    // A voice quicker than a reader: the line waits for its reading time.
    if (!m_owner->m_reading)
        m_owner->FadeOutBubble();
}

CharacterDialog::CharacterDialog(TLuaTable* dialog, TLuaTable* shared)
    : m_portraitSprite(TSprite::Create(0)),
      m_bubbleSprite(TSprite::Create(0)),
      m_voiceCallback(std::make_unique<SoundCallBack>(this))
{
    // Build's result gates the show, continue, hide, stop, swap, pause and draw entry points,
    // which all return early when it is false.
    m_usable = Build(dialog, shared);
}

bool CharacterDialog::Build(TLuaTable* dialog, TLuaTable* shared)
{
    // Either table missing fails before anything is read, leaving the defaults in place.
    if (!dialog || !shared)
        return false;
    m_leaveOnComplete = dialog->GetBoolean("leaveoncomplete", false);
    m_character = dialog->GetString("image", str());
    m_nextDialog = dialog->GetString("nextdialog", str());

    // The voice; one that cannot be added only leaves the line silent. A
    // line without one is read, not heard: no sound, and nothing to say.
    str const sound = dialog->GetString("sound", str());
    if (sound.length()) {
        // "groupid" comes from the shared style table, not the line's own, and is truncated to an
        // int.
        int const group = static_cast<int>(shared->GetNumber("groupid", 0.0));
        str const voiceName = VoiceName(sound, group);
        m_voice = DialogAudio::Current().Add(voiceName);
        // A voice that cannot be added is skipped when DialogAudio already reports the name;
        // either way the build goes on with m_voice 0, so the line is only read.
        if (m_voice == 0 && !DialogAudio::Current().Reported(voiceName)) {
            std::string message = std::string("Cannot load sound '") + voiceName.c_str() + "'.";
            LogError(message.c_str(), str(__FILE__), kLineVoice, false);
        }
    }

    // The looked-up tables are held by unique_ptr and freed on every return from Build.
    std::unique_ptr<TLuaTable> info(shared->GetTable("info"));
    // Each missing table logs its name and returns false, so m_usable stays false.
    if (!info) {
        LogError("infoTable", str(__FILE__), kLineInfo, true);
        return false;
    }
    // The character's table is found under the line's "image" value, so that value names a
    // character entry, not a file.
    std::unique_ptr<TLuaTable> character(shared->GetTable(m_character.c_str()));
    if (!character) {
        LogError("uniqueDialogTable", str(__FILE__), kLineCharacter, true);
        return false;
    }
    std::unique_ptr<TLuaTable> font(character->GetTable("font"));
    if (!font) {
        LogError("fontTable", str(__FILE__), kLineFont, true);
        return false;
    }
    std::unique_ptr<TLuaTable> bounds(info->GetTable("bounds"));
    if (!bounds) {
        LogError("bubbleBoundsTable", str(__FILE__), kLineBounds, true);
        return false;
    }

    // The font table is positional: [1] the font name, [2] the line height, [3] the colour.
    m_lineHeight = LuaBind::ToUnsigned(font->GetNumber(2.0, 0.0));
    // Going through int first gives a negative number a defined unsigned result, which a direct
    // double-to-unsigned conversion would not.
    unsigned int const flags = static_cast<unsigned int>(static_cast<int>(character->GetNumber("flags", 0.0)));
    float const w = static_cast<float>(bounds->GetNumber("w", 0.0));
    float const h = static_cast<float>(bounds->GetNumber("h", 0.0));
    m_slideTime = LuaBind::ToUnsigned(info->GetNumber("timeslide", 0.0));
    m_slideDistance = static_cast<int>(info->GetNumber("distanceslide", 0.0));
    m_bubbleFadeTime = LuaBind::ToUnsigned(info->GetNumber("timebubblefade", 0.0));
    m_bubbleAlpha = static_cast<float>(info->GetNumber("maxbubblefade", 0.0));
    m_left = character->GetBoolean("left", false);
    // Only y comes from the table; x stays 0 for a left character and is set below for a right
    // one.
    Y(m_portraitPlacement) = static_cast<float>(character->GetNumber("y", 0.0));

    // The portrait hangs from its bottom-left corner.
    float wp, hp, wb, hb;
    m_portraitSprite->SetTexture(TTexture::Get(character->GetString("image", str()), 0));
    // A texture that failed to load measures 0 x 0, so the centre and offsets below then collapse
    // to 0.
    SizeOf(m_portraitSprite->mTexture, &wp, &hp);
    // Centre (0, hp) puts the texture's bottom-left corner on the placement, so the table's y is
    // where the portrait's bottom edge sits.
    m_portraitSprite->mDrawSpec.mCenter = TVec2(0, hp);
    m_portraitSprite->mDrawSpec.mFlags |= kDrawUseCenter;

    // The bubble is drawn centred on its placement, which is relative to
    // the portrait's.
    m_bubbleSprite->SetTexture(TTexture::Get(info->GetString("image", str()), 0));
    SizeOf(m_bubbleSprite->mTexture, &wb, &hb);
    m_bubbleSprite->mDrawSpec.mCenter = TVec2(wb / 2, hb / 2);
    float const bubbleX = static_cast<float>(character->GetNumber("bubblex", 0.0));
    float const bubbleY = static_cast<float>(character->GetNumber("bubbley", 0.0));
    // Worked: bubblex 100, bubbley 50, a 200 x 300 portrait and a 400 x 120 bubble give x = 100 -
    // 0 + 200 = 300 and y = 50 - 300 - 60 = -310, relative to the portrait.
    X(m_bubblePlacement) = bubbleX - m_portraitSprite->mDrawSpec.mCenter.x + m_bubbleSprite->mDrawSpec.mCenter.x;
    Y(m_bubblePlacement) = bubbleY - m_portraitSprite->mDrawSpec.mCenter.y - m_bubbleSprite->mDrawSpec.mCenter.y;

    // The text box, centred at ("textx", "texty") from the bubble's
    // top-left corner (its top-right one on the right).
    str const fontName = font->GetString(1.0, str());
    TColor const colour = font->GetColor(3.0, TColor{0, 0, 0, 0});
    unsigned int const boxW = LuaBind::ToUnsigned(w);
    unsigned int const boxH = LuaBind::ToUnsigned(h);
    m_textSprite = TTextSprite::Create(boxW, boxH, 1, fontName.c_str(), m_lineHeight, colour, 0);
    // The table holds a string-table name; the reading time below is counted on the localised
    // text, not on that name.
    str const text = nbLocalisedText(dialog->GetString("text", str()));
    m_textSprite->SetText(text);
    m_readingTime = ReadingTime(text);
    m_textSprite->mDrawSpec.mCenter = TVec2(w / 2, h / 2);
    m_textSprite->mDrawSpec.mFlags |= kDrawUseCenter;
    // The text is placed in the bubble's drawing space: -wb / 2 reaches the bubble's left edge,
    // and texty is measured from its top the same way with -hb / 2.
    X(m_textSprite->mDrawSpec) = -wb / 2;
    Y(m_textSprite->mDrawSpec) = static_cast<float>(info->GetNumber("texty", 0.0)) - hb / 2;
    float const textX = static_cast<float>(info->GetNumber("textx", 0.0));
    // Worked for wb 400 and textx 150: on the left the text sits at -200 + 150 = -50; on the
    // right, with the bubble flipped, at -200 + 400 - 150 = 50, the mirror image.
    if (!m_left) {
        m_bubbleSprite->mDrawSpec.mFlags |= kDrawFlipH;
        X(m_bubblePlacement) -= wb;
        X(m_textSprite->mDrawSpec) += wb - textX;
        // A right character's portrait is placed so its right edge lands on x 800.
        X(m_portraitPlacement) = 800 - wp;
    } else {
        X(m_textSprite->mDrawSpec) += textX;
    }

    // Smaller lines until the text fits the box, never below 4.
    TDrawSpec const identity;
    // The line height drops by one per pass while GetMaxScroll is nonzero; a text that still
    // scrolls at 4 stays that way.
    while (m_textSprite->GetMaxScroll(identity) != 0 && m_lineHeight > 4) {
        --m_lineHeight;
        m_textSprite->SetLineHeight(m_lineHeight);
    }
    m_textSprite->SetFlags(flags);
    return true;
}

CharacterDialog::~CharacterDialog()
{
    // Detached first: a voice that another holder keeps loaded plays on
    // without calling into this dialogue.
    DialogAudio::Current().Forget(m_voiceCallback.get());
    // The callback object goes before the voice is released, so nothing left playing still holds a
    // pointer into this dialogue.
    m_voiceCallback.reset();
    DialogAudio::Current().Release(m_voice);
}

void CharacterDialog::AddAnimation(TM_Transform2D* target, TM_Instruction* instruction,
                                   void (*done)(void*, TM_Transform*))
{
    TransformManager* manager = Manager();
    // Without a manager no completion callback will run, so the line's step chain stops where it
    // is.
    if (!manager) {
        delete instruction;
        return;
    }
    auto* set = new TM_InstructionSet();
    set->m_instructions.push_back(instruction);
    // The callback record pairs this dialogue with done; every static callback below casts that
    // context back to CharacterDialog.
    manager->Add(target, set, new TM_TransformCallback{this, done}, nullptr);
}

void CharacterDialog::Complete()
{
    // Cleared before the call, so a callback that starts another line or reaches Complete again
    // cannot fire twice.
    Callback* cb = m_callback;
    m_callback = nullptr;
    if (cb)
        cb->Call(&m_portraitTransform);
}

void CharacterDialog::ShowDialog(Callback* cb)
{
    if (!m_usable)
        return;
    m_finished = false;
    m_callback = cb;
    SlideInDialog(false);
}

void CharacterDialog::ShowDialogWait()
{
    if (!m_usable)
        return;
    m_finished = false;
    SlideInDialog(true);
}

void CharacterDialog::SlideInDialog(bool wait)
{
    float const x = X(m_portraitPlacement), y = Y(m_portraitPlacement);
    // The portrait starts outside its rest point by the slide distance and moves back to it: a
    // left character resting at x 0 with distance 150 starts at -150.
    float const startX = m_left ? x - m_slideDistance : x + m_slideDistance;
    auto* move = new TM_Move(m_slideTime, TVec2(x, y), TVec2(startX, y), false, 0, TM_Instruction::ms_introOutro, true);
    X(m_portraitPlacement) = startX;
    AddAnimation(&m_portraitTransform, move,
                 wait ? &CallbackSlideInWaitDialogComplete : &CallbackSlideInDialogComplete);
    // Set before the slide runs so Draw shows the portrait from its first frame; the bubble stays
    // hidden until FadeInBubble.
    m_shown = true;
}

void CharacterDialog::FadeInBubble()
{
    if (!m_usable)
        return;
    // Alpha starts at 0 so the bubble rises from transparent to m_bubbleAlpha.
    m_bubblePlacement.mAlpha = 0;
    AddAnimation(&m_bubbleTransform,
                 new TM_Alpha(m_bubbleFadeTime, m_bubbleAlpha, 0.0f, 0, TM_Instruction::ms_introOutro, true),
                 &CallbackFadeInBubbleComplete);
    m_bubbleShown = true;
}

void CharacterDialog::ContinueDialog(Callback* cb)
{
    if (!m_usable)
        return;
    // This is how a line started with ShowDialogWait gets its bubble, since that slide-in's
    // callback starts nothing.
    m_callback = cb;
    FadeInBubble();
}

void CharacterDialog::StartSpeech()
{
    // The line stays up for its reading time and, when it has a voice that
    // plays, until the voice has ended too, whichever is later; a click cuts
    // both short. The bubble's alpha holds still meanwhile, so pausing the
    // dialogue pauses the wait too.
    if (m_voice != 0 && DialogAudio::Current().Play(m_voice, m_voiceCallback.get()))
        m_speaking = true;
    m_reading = true;
    // An alpha held at one value serves as the timer: 40 characters hold the bubble for 2400 ms.
    AddAnimation(&m_bubbleTransform,
                 new TM_Alpha(m_readingTime, m_bubbleAlpha, m_bubbleAlpha, 0, TM_Instruction::ms_none, true),
                 &CallbackReadingComplete);
}

void CharacterDialog::CallbackReadingComplete(void* context, TM_Transform*)
{
    auto* dialog = static_cast<CharacterDialog*>(context);
    // A fade-out already under way has cleared m_reading, so a late timer does nothing.
    if (!dialog->m_reading)
        return;
    dialog->m_reading = false;
    // With the voice still playing, SoundCallBack::OnComplete starts the fade-out instead.
    if (!dialog->m_speaking)
        dialog->FadeOutBubble();
}

void CharacterDialog::FadeOutBubble()
{
    // A click that cuts the line stops a voice still playing.
    if (m_speaking) {
        DialogAudio::Current().Stop(m_voice);
        m_speaking = false;
    }
    m_reading = false;
    if (TransformManager* manager = Manager()) {
        // Animations still running on both transforms, such as the reading hold, are removed
        // before the fade-out is queued.
        manager->Delete(&m_bubbleTransform);
        manager->Delete(&m_portraitTransform);
    }
    AddAnimation(&m_bubbleTransform,
                 new TM_Alpha(m_bubbleFadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro,
                              true),
                 &CallbackFadeOutBubbleComplete);
}

void CharacterDialog::SlideOutDialog()
{
    float const x = X(m_portraitPlacement), y = Y(m_portraitPlacement);
    // The slide-out heads the same way the slide-in came from: left characters leave to the left,
    // right ones to the right.
    float const endX = m_left ? x - m_slideDistance : x + m_slideDistance;
    AddAnimation(&m_portraitTransform,
                 new TM_Move(m_slideTime, TVec2(endX, y), TVec2(x, y), false, 0, TM_Instruction::ms_introOutro, true),
                 &CallbackSlideOutDialogComplete);
}

void CharacterDialog::HideDialog()
{
    if (!m_usable || !m_shown)
        return;
    // Before the bubble has appeared only the portrait leaves; after it, hiding goes through the
    // fade-out and its hand-over logic.
    if (!m_bubbleShown)
        SlideOutDialog();
    else
        FadeOutBubble();
}

void CharacterDialog::StopDialog()
{
    // Acts only while the line is being heard or read; otherwise there is nothing to cut short.
    if (!m_usable || !(m_speaking || m_reading))
        return;
    FadeOutBubble();
}

void CharacterDialog::SwapWithDialog(CharacterDialog* next, Callback* cb)
{
    if (!m_usable)
        return;
    // An unusable successor is treated as none.
    if (next && !next->m_usable)
        next = nullptr;
    if (next)
        next->m_callback = cb;
    // Completion now belongs to the successor, which receives cb; this dialogue's own callback is
    // dropped.
    m_callback = nullptr;
    m_successor = next;
    m_bubbleShown = false;
    if (next) {
        m_shown = false;
        next->m_shown = true;
        next->m_finished = false;
        next->FadeInBubble();
    }
    if (m_leaveOnComplete)
        SlideOutDialog();
}

void CharacterDialog::Pause()
{
    Hold(true);
}

void CharacterDialog::Resume()
{
    Hold(false);
}

void CharacterDialog::Hold(bool pause)
{
    // Both pause and resume pass this gate, so a hidden or unusable dialogue ignores them.
    if (!m_usable || !m_shown)
        return;
    nbPauseTransforms(pause, {&m_portraitTransform, &m_bubbleTransform});
    // The voice is paused or resumed only while it is still speaking.
    if (m_speaking)
        pause ? DialogAudio::Current().Pause(m_voice) : DialogAudio::Current().Resume(m_voice);
}

void CharacterDialog::Draw(TDrawSpec const& parent)
{
    if (!m_usable || !m_shown)
        return;
    // The bubble and text are drawn in the portrait's space and so follow its slide; the text
    // shares the bubble's spec, so its Build offsets are bubble-relative.
    TDrawSpec const p = parent.Combine(m_portraitPlacement);
    m_portraitSprite->Draw(p, -1);
    if (!m_bubbleShown)
        return;
    TDrawSpec const b = p.Combine(m_bubblePlacement);
    m_bubbleSprite->Draw(b, -1);
    m_textSprite->Draw(b, -1);
}

void CharacterDialog::CallbackSlideInDialogComplete(void* dialog, TM_Transform*)
{
    static_cast<CharacterDialog*>(dialog)->FadeInBubble();
}

// Nothing follows a wait slide-in: the portrait rests until ContinueDialog brings the bubble.
void CharacterDialog::CallbackSlideInWaitDialogComplete(void*, TM_Transform*) {}

void CharacterDialog::CallbackFadeInBubbleComplete(void* dialog, TM_Transform*)
{
    static_cast<CharacterDialog*>(dialog)->StartSpeech();
}

void CharacterDialog::CallbackFadeOutBubbleComplete(void* context, TM_Transform*)
{
    auto* dialog = static_cast<CharacterDialog*>(context);
    dialog->m_bubbleShown = false;
    // The successor stays recorded: a later fade-out hands over again.
    if (CharacterDialog* next = dialog->m_successor) {
        dialog->m_shown = false;
        next->m_shown = true;
        next->m_finished = false;
        next->FadeInBubble();
    }
    // A leaving character completes only after its slide-out; one that stays completes as soon as
    // its bubble is gone.
    if (dialog->m_leaveOnComplete)
        dialog->SlideOutDialog();
    else
        dialog->Complete();
}

void CharacterDialog::CallbackSlideOutDialogComplete(void* context, TM_Transform*)
{
    auto* dialog = static_cast<CharacterDialog*>(context);
    dialog->m_shown = false;
    // m_finished is set only here, so a line that completes without leaving stays unfinished.
    dialog->m_finished = true;
    // Back to rest, so the next slide-in starts from the same place.
    X(dialog->m_portraitPlacement) += dialog->m_left ? dialog->m_slideDistance : -dialog->m_slideDistance;
    // Without m_leaveOnComplete the callback already ran at the end of the fade-out, so it is not
    // called again.
    if (dialog->m_leaveOnComplete)
        dialog->Complete();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Registered during static initialisation; each entry gives a key, its kind, a flag, a description
// and, for tables, the schema that describes them.
nbDescriptionSchemaRegistrar const s_dialogLineKeys({"CharacterDialog", nullptr, "One dialogue line of a location (an entry of \"dialogs\").",
        {{"image", TKeyKind::String, false, "the character speaking: an entry of the play screen's \"dialogs\""},
         {"text", TKeyKind::String, false, "the line's string-table name"},
         {"sound", TKeyKind::String, false, "the line's voice; a line without one stays up for its reading time"},
         {"nextdialog", TKeyKind::String, false, "the line shown after it"},
         {"leaveoncomplete", TKeyKind::Boolean, false, "the character leaves after it"}}});

// The "{}" entry, described as a character, links to Gameplay.character, while "info" links to
// Gameplay.dialoginfo.
nbDescriptionSchemaRegistrar const s_dialogStyleKeys({"Gameplay.dialogs", nullptr, "The dialogue style: \"info\", the scrim, sounds, and one entry per character.",
        {{"info", TKeyKind::Table, true, "what every bubble shares", "Gameplay.dialoginfo"},
         {"scrim", TKeyKind::Table, false, "the scrim under a dialogue: scrim (file name), maxalpha, fadetime (ms)"},
         {"soundenter", TKeyKind::String, false, "the sound as a dialogue comes"},
         {"soundexit", TKeyKind::String, false, "the sound as it goes"},
         {"groupid", TKeyKind::Number, false, "the voices' volume group"},
         {"{}", TKeyKind::Table, false, "a character", "Gameplay.character"}}});

// These are the keys Build reads from the shared "info" table.
nbDescriptionSchemaRegistrar const s_dialogInfoKeys({"Gameplay.dialoginfo", nullptr, "What every speech bubble shares.",
        {{"image", TKeyKind::String, false, "the bubble's picture, a file name"},
         {"bounds", TKeyKind::Table, false, "the text's box: w, h in pixels"},
         {"textx", TKeyKind::Number, false, "the text's centre in the bubble, pixels"},
         {"texty", TKeyKind::Number, false, "the text's centre in the bubble, pixels"},
         {"timeslide", TKeyKind::Number, false, "the portrait's slide, ms"},
         {"distanceslide", TKeyKind::Number, false, "the portrait's slide, pixels"},
         {"timebubblefade", TKeyKind::Number, false, "the bubble's fade, ms"},
         {"maxbubblefade", TKeyKind::Number, false, "the bubble's opacity, 0 to 1"}}});

// Build reads "font" positionally, as entries 1 to 3.
nbDescriptionSchemaRegistrar const s_characterKeys({"Gameplay.character", nullptr, "A character who speaks.",
        {{"image", TKeyKind::String, false, "the portrait, a file name"},
         {"left", TKeyKind::Boolean, false, "the portrait stands at the left"},
         {"y", TKeyKind::Number, false, "the portrait's place, pixels"},
         {"bubblex", TKeyKind::Number, false, "the bubble's place, pixels"},
         {"bubbley", TKeyKind::Number, false, "the bubble's place, pixels"},
         {"font", TKeyKind::Table, false, "the text's font: file, size, colour"},
         {"flags", TKeyKind::Number, false, "the text's alignment flags"}}});

}  // namespace
