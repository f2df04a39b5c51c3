// Overlay cursors: the game's own mouse cursors, images with an optional
// shadow drawn above every window at the mouse position while the system
// cursor is hidden. CursorOverlay is one cursor; CursorOverlayController is
// the full-screen overlay window that keeps them by name, draws the current
// one last in every frame and offers scripts AddOverlayCursor, ShowCursor
// and RemoveCursor.
#pragma once

#include <list>
#include <memory>

#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"
#include "nblib/script/task.h"
#include "nblib/window/window.h"

class TLuaTable;
class TSprite;

class CursorOverlay {
public:
    // Built from a description table: "name", "image", "xoffset",
    // "yoffset", "xcenter", "ycenter", "shadow", "shadowxoffset",
    // "shadowyoffset", "shadowxcenter", "shadowycenter".
    explicit CursorOverlay(TLuaTable* table);

    // Draws the cursor under parent while the system cursor is hidden, or,
    // while it is shown, moves the system pointer by the change of the
    // cursor's own offset.
    void Draw(TDrawSpec const& parent);

    str m_name;
    // The cursor's own placement over the mouse; others animate it.
    TDrawSpec m_spec;
    std::shared_ptr<TSprite> m_sprite;
    std::shared_ptr<TSprite> m_shadow;

    // The cursor offset last applied to the system pointer, shared by all
    // cursors.
    static inline float ms_lastXoffset = 0.0f;
    static inline float ms_lastYoffset = 0.0f;
};

TWindow* CursorOverlayControllerDynamicCreate();

class CursorOverlayController : public TWindow {
public:
    // Runs the controller's Update once in every drawn frame, before the
    // windows are drawn.
    class OnDrawTask : public TAnimTask {
    public:
        explicit OnDrawTask(CursorOverlayController* controller);
        bool Animate() override;

        CursorOverlayController* m_controller;  // null once the controller is gone
        unsigned int m_lastRun;
    };

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "CursorOverlayController"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    CursorOverlayController();
    ~CursorOverlayController() override;

    // Takes the cursor; a name already in use keeps the first cursor.
    void AddCursor(CursorOverlay* cursor);
    void AddCursorFromTable(TLuaTable* table);
    bool SetCurrentCursor(str name);
    // Shared with the caller, so a cursor removed while someone animates it
    // lives on until they let it go.
    std::shared_ptr<CursorOverlay> GetCurrentCursor();
    void RemoveCursor(str name);
    void ShowCursor(bool show) { m_show = show; }

    virtual void Update(unsigned int elapsed);
    void Draw() override;

    bool m_show = true;
    std::list<std::shared_ptr<CursorOverlay>> m_cursors;
    std::list<std::shared_ptr<CursorOverlay>>::iterator m_current;
    TDrawSpec m_spec;

private:
    OnDrawTask* m_task = nullptr;
    bool m_taskAdopted = false;  // a task list owns it
    // The three globals; removed with the controller, so a late call does
    // nothing.
    TLuaBindings m_bindings;
};
