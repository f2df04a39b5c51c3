// framework/dialogue: character dialogues (this file) and their controller,
// 3D models and model portals.
//
// CharacterDialog: one spoken line. A character portrait slides in from the
// left or right edge of the 800 x 600 screen, a speech bubble with the
// line's text fades in beside it, the voice plays; then the bubble fades
// out and the line hands on to the next one, calls its callback, or slides
// the portrait back out first. The dialogue controller owns, draws and
// chains the dialogues of a screen.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/sound/sound.h"

class TLuaTable;
class TM_Instruction;
class TSprite;
class TTextSprite;

class CharacterDialog {
public:
    // Told when the voice has played out.
    class SoundCallBack : public TSoundCallBack {
    public:
        explicit SoundCallBack(CharacterDialog* owner) : m_owner(owner) {}
        void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> next) override;

        CharacterDialog* m_owner;
    };

    // From the dialogue's own table and the table shared by every dialogue
    // of the screen (the bubble and the characters); neither is kept. A
    // missing table of the shared one is a fatal report, and the dialogue
    // stays unusable: nothing it is asked to do has any effect.
    CharacterDialog(TLuaTable* dialog, TLuaTable* shared);
    // Detaches the voice callback before the voice is released: a voice
    // shared with another holder plays on.
    virtual ~CharacterDialog();
    CharacterDialog(CharacterDialog const&) = delete;
    CharacterDialog& operator=(CharacterDialog const&) = delete;

    virtual void Update() {}
    virtual void Draw(TDrawSpec const& parent);
    // Slides in, then fades the bubble in and speaks; cb is called once the
    // line is over.
    virtual void ShowDialog(Callback* cb);
    // Slides in and waits without a bubble until ContinueDialog.
    virtual void ShowDialogWait();
    virtual void ContinueDialog(Callback* cb);
    // The player's click: cuts the voice (or the reading time) short; only
    // while the line is up.
    virtual void StopDialog();
    virtual void HideDialog();
    // Hands the place on the screen to next (a dialogue of the same side).
    virtual void SwapWithDialog(CharacterDialog* next, Callback* cb);
    virtual void Pause();
    virtual void Resume();

    void SlideInDialog(bool wait);
    void SlideOutDialog();
    void FadeInBubble();
    void FadeOutBubble();
    void StartSpeech();

    static void CallbackSlideInDialogComplete(void* dialog, TM_Transform* transform);
    static void CallbackSlideInWaitDialogComplete(void* dialog, TM_Transform* transform);
    static void CallbackFadeInBubbleComplete(void* dialog, TM_Transform* transform);
    static void CallbackFadeOutBubbleComplete(void* dialog, TM_Transform* transform);
    static void CallbackSlideOutDialogComplete(void* dialog, TM_Transform* transform);
    static void CallbackReadingComplete(void* dialog, TM_Transform* transform);

    bool IsUsable() const { return m_usable; }
    TM_Transform* GetPortraitTransform() { return &m_portraitTransform; }

    bool m_shown = false;
    bool m_bubbleShown = false;
    bool m_speaking = false;
    // The line is up for its reading time (voiced or not) and not yet past
    // it.
    bool m_reading = false;
    unsigned int m_readingTime = 0;
    bool m_finished = false;
    bool m_left = false;
    bool m_leaveOnComplete = false;
    unsigned int m_voice = 0;
    str m_character;
    str m_nextDialog;
    TDrawSpec m_bubblePlacement;
    TM_Transform2D m_bubbleTransform{m_bubblePlacement};
    CharacterDialog* m_successor = nullptr;
    TDrawSpec m_portraitPlacement;
    std::shared_ptr<TSprite> m_portraitSprite;
    std::shared_ptr<TSprite> m_bubbleSprite;
    std::shared_ptr<TTextSprite> m_textSprite;
    TM_Transform2D m_portraitTransform{m_portraitPlacement};
    std::unique_ptr<SoundCallBack> m_voiceCallback;
    Callback* m_callback = nullptr;
    unsigned int m_slideTime = 0;
    int m_slideDistance = 0;
    unsigned int m_bubbleFadeTime = 0;
    float m_bubbleAlpha = 0;
    // The line height the text was fitted at.
    unsigned int m_lineHeight = 0;

private:
    // Builds the layout from the tables; false after a fatal report.
    bool Build(TLuaTable* dialog, TLuaTable* shared);
    void AddAnimation(TM_Transform2D* target, TM_Instruction* instruction,
                      void (*done)(void*, TM_Transform*));
    // Calls the callback once and forgets it.
    void Complete();
    // Pauses or resumes the animations and the voice of a shown dialogue.
    void Hold(bool pause);

    bool m_usable = false;
};
