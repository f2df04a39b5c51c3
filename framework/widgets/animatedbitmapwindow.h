// AnimatedBitmapWindow: the window type "AnimatedBitmap". A script's
// description of that type becomes a full-screen window showing one
// AnimatedBitmap built from the same description (its "x" and "y" place the
// bitmap). The bitmap is updated once per framework tick and paused while
// another modal window lies over the window's own.
#pragma once

#include <memory>

#include "nblib/script/message.h"
#include "nblib/window/window.h"

class AnimatedBitmap;

TWindow* AnimatedBitmapWindowDynamicCreate();

class AnimatedBitmapWindow : public TWindow {
public:
    // Pauses the bitmap while the window's modal is not on top, resumes it
    // when it is again; reacts to messages 6 and 1000 and never takes one.
    class MessageListener : public TMessageListener {
    public:
        explicit MessageListener(AnimatedBitmapWindow* window) : m_window(window) {}
        bool OnMessage(TMessage* message) override;

    private:
        AnimatedBitmapWindow* m_window;
    };

    // Registers its listener with the window manager.
    AnimatedBitmapWindow();
    ~AnimatedBitmapWindow() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "AnimatedBitmapWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // The base's layout, then the whole 800 x 600 screen whatever the style
    // says, then the bitmap from the style.
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;

    std::shared_ptr<AnimatedBitmap> const& GetBitmap() const { return m_bitmap; }

private:
    std::shared_ptr<AnimatedBitmap> m_bitmap;
    MessageListener* m_listener = nullptr;
};
