// The widgets on a real offscreen frame: the script window fixture with a
// modal that logs every message it is offered, screens described through
// the dialog library, and input sent through the window manager.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "nblib/window/modalwindow.h"

#include "e2e_fixture.h"

namespace widgets {

using Log = std::vector<std::string>;

// A modal level that writes down "type name" of each message it is offered
// before it handles it as any modal does.
struct LoggingModal : TModalWindow {
    explicit LoggingModal(Log* log) : log(log) { SetName(str("logged")); }
    bool OnMessage(TMessage* message) override {
        log->push_back(std::to_string(message->mType) + " " + message->mName.c_str());
        return TModalWindow::OnMessage(message);
    }
    Log* log;
};

class WidgetTest : public e2e::ScriptWindowTest {
protected:
    void Send(int type, int x = 0, int y = 0, int param = 0, unsigned int modifiers = 0) {
        TEvent e;
        e.type = type;
        e.point = TPoint{x, y};
        e.param = param;
        e.modifiers = modifiers;
        manager->HandleEvent(&e);
    }
    void Down(int x, int y) { Send(TEvent::kMouseDown, x, y); }
    void Up(int x, int y) { Send(TEvent::kMouseUp, x, y); }
    void Move(int x, int y) { Send(TEvent::kMouseMove, x, y); }
    void Click(int x, int y) {
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }
    void KeyDown(int key, unsigned int modifiers = 0) { Send(TEvent::kKeyDown, 0, 0, key, modifiers); }
    void Char(int c, unsigned int modifiers = 0) { Send(TEvent::kChar, 0, 0, c, modifiers); }

    // Pushes a logging modal over the screen; descriptions run after this
    // build into it.
    LoggingModal* PushLogged() {
        auto* modal = new LoggingModal(&messages);
        manager->PushModal(modal);
        modal->SetWindowSize(kWidth, kHeight);
        return modal;
    }
    // Runs script text in the window script; 0 when it ran.
    int Lua(std::string const& text) { return script->DoLuaString(str(text.c_str())); }
    template <class T>
    T* Find(char const* name) {
        TModalWindow* top = manager->GetTopModalWindow();
        return top ? dynamic_cast<T*>(top->GetChildWindow(str(name), -1)) : nullptr;
    }
    // A PNG whose pixels come from colour(x, y) as r, g, b, a.
    void WritePattern(std::string const& name, int width, int height,
                      std::function<std::array<unsigned char, 4>(int, int)> const& colour) {
        TPngSpec spec;
        spec.width = width;
        spec.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                auto const c = colour(x, y);
                spec.samples.insert(spec.samples.end(), c.begin(), c.end());
            }
        TBytes const png = MakePng(spec);
        std::ofstream out(mRoot + "/assets/" + name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The messages logged so far, then the log is emptied.
    Log Take() {
        Log out;
        out.swap(messages);
        return out;
    }

    Log messages;
};

inline bool IsColour(TColor32 c, unsigned char r, unsigned char g, unsigned char b) {
    return c.Red() == r && c.Green() == g && c.Blue() == b;
}

} // namespace widgets
