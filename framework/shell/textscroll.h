// TextScroll: a full-screen roll of texts and images (the credits). Init
// lays a column out from the description's "objects" with the text styles
// of "texttypes", paints the screen black and moves the column up from
// below the bottom edge until its last line has left the top, then runs the
// "completestring" script. The script may pause and resume the roll.
#pragma once

#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "framework/screens/gamewindow.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"

class AnimatedBitmap;
class TextObject;

TWindow* TextScrollDynamicCreate();

class TextScroll : public GameWindow {
public:
    // Registers the script's PauseTextScroll and ResumeTextScroll.
    TextScroll();
    ~TextScroll() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TextScroll"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    bool OnTaskAnimate() override;

    void Pause();
    void Resume();
    static void CallbackTextComplete(void* context, TM_Transform*);

    // The roll's length in ms for a column of the height at the speed
    // (pixels a second): ((600 + height) / speed) * 1000 in floats, held to
    // 0 ... 4294967295 (not a number gives 0).
    static unsigned int RollDuration(float height, float speed);

    // --- Read by tests ---
    bool IsPaused() const { return m_paused; }
    bool IsComplete() const { return m_complete; }
    TVec2 GetScrollOffset() const { return m_scrollSpec.Position(); }
    float GetColumnHeight() const { return m_height; }
    unsigned int GetDuration() const { return m_duration; }
    std::vector<std::shared_ptr<TextObject>> const& GetTexts() const { return m_texts; }
    std::vector<std::shared_ptr<AnimatedBitmap>> const& GetImages() const { return m_images; }

private:
    // Lays the column out; false (after reporting) when Init must end.
    bool Layout(TWindowStyle& style);

    bool m_paused = false;
    bool m_complete = false;
    str m_completeScript;
    std::vector<std::shared_ptr<TextObject>> m_texts;
    std::vector<std::shared_ptr<AnimatedBitmap>> m_images;
    TDrawSpec m_scrollSpec;
    TM_Transform2D m_scrollTransform;
    float m_height = 0;
    unsigned int m_duration = 0;
    TLuaBindings m_bindings;
};
