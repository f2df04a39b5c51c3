// StoryboardBubble: one speech bubble of a story-panel cell. Localised text
// laid out at twice the size of its bounds and shown at half scale (so it
// stays crisp while the cell grows), an optional bubble image, and one
// streamed voice. It has no clock of its own: its fades run in the transform
// manager, its voice in the audio manager, and the cell decides when each
// step starts. The cell hangs the two sprites under its own bubble
// controller.
#pragma once

#include <memory>

#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"

class TLuaTable;
class TSoundCallBack;
class TSprite;
class TTextGraphic;

class StoryboardBubble {
public:
    // own: the bubble's table; speechInfo: the panel's shared speech
    // settings. Neither is kept. A missing "bounds" or "font" table, or a
    // voice the audio manager cannot register, is a fatal report; the
    // bubble then stays incomplete and draws, plays and renders nothing of
    // what is missing.
    StoryboardBubble(TLuaTable* own, TLuaTable* speechInfo);
    ~StoryboardBubble();
    StoryboardBubble(StoryboardBubble const&) = delete;
    StoryboardBubble& operator=(StoryboardBubble const&) = delete;

    // Makes the text texture once and renders the text into it on every
    // call (which restores it after the renderer lost its textures). The
    // renderer's filtering mode is left as it was found. False when the
    // texture cannot be made.
    bool CreateTextures();
    // Plays the voice, reporting its end to listener, and fades in.
    void StartIntro(TSoundCallBack& listener);
    // Fades out; the voice plays on.
    void StartOutro();
    // Stops the voice when it still plays, then fades out.
    void Finish();
    void Pause();
    void Resume();

    std::shared_ptr<TSprite> const& GetImageSprite() const { return m_imageSprite; }
    std::shared_ptr<TSprite> const& GetTextSprite() const { return m_textSprite; }

    // --- Read by tests ---
    unsigned int GetSoundId() const { return m_soundId; }
    bool IsVoicePlaying() const { return m_voicePlaying; }
    TTextGraphic* GetTextGraphic() const { return m_textGraphic; }
    TRect const& GetTextRect() const { return m_textRect; }
    str const& GetVoiceName() const { return m_voiceName; }
    TM_Transform2D& GetImageTransform() { return m_imageTransform; }
    TM_Transform2D& GetTextTransform() { return m_textTransform; }

private:
    // Reads the tables; false after a fatal report.
    bool Build(TLuaTable* own, TLuaTable* speechInfo);
    // An alpha fade of the animation time on the transform, from start (or
    // the current alpha) to end.
    void Fade(TM_Transform2D& transform, float start, float end);

    unsigned int m_soundId = 0;
    bool m_voicePlaying = false;
    std::shared_ptr<TSprite> m_imageSprite;
    std::shared_ptr<TSprite> m_textSprite;
    TTextGraphic* m_textGraphic = nullptr;
    TRect m_textRect;
    // Declared after the sprites they drive, so they leave the transform
    // manager first; the text transform goes before the image transform.
    TM_Transform2D m_imageTransform;
    TM_Transform2D m_textTransform;
    unsigned int m_animationTime = 0;
    float m_introAlpha = 0;
    float m_outroAlpha = 0;
    str m_voiceName;
};
