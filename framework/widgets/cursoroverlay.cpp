/*
 * Keeps named pointer images and draws the current one at the mouse position. Each CursorOverlay
 * loads its sprite from a description table, along with an optional shadow sprite attached as the
 * sprite's child. The controller is a full-screen window that holds the cursors in a list with an
 * iterator to the current one, where the end iterator means none. A task, created paused and set
 * to run on draw, calls Update, which copies the mouse position into the controller's draw spec;
 * Draw then draws the current cursor under that spec. The constructor binds three script functions
 * to the controller, and the destructor removes them.
 */
#include "framework/widgets/cursoroverlay.h"

#include <cmath>

#include "framework/motion/deltatime.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "nblib/platform/platform.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "framework/core/descriptionkeys.h"

namespace {

float Number(TLuaTable* table, char const* key)
{
    // A missing key reads as 0.
    return static_cast<float>(table->GetNumber(key, 0.0));
}

// Places a sprite by an offset and the image pixel that lies there.
void Place(TSprite& sprite, TLuaTable* table, char const* x, char const* y, char const* cx, char const* cy)
{
    // The offset keys set the position, and the center keys go into mCenter, which kDrawUseCenter
    // makes the draw honour; keys left out give 0.
    sprite.mDrawSpec.SetPosition(Number(table, x), Number(table, y));
    sprite.mDrawSpec.mCenter = TVec2(Number(table, cx), Number(table, cy));
    sprite.mDrawSpec.mFlags |= kDrawUseCenter;
}

}  // namespace

// ---- One cursor ----

CursorOverlay::CursorOverlay(TLuaTable* table)
{
    // Both sprites are created even without a table, so Draw has a sprite for a cursor built
    // without one, whose name is then empty.
    m_name = table ? table->GetString("name", str()) : str();
    m_sprite = TSprite::Create(0, nullptr);
    m_shadow = TSprite::Create(-1, nullptr);
    if (!table)
        return;
    m_sprite->SetTexture(TTexture::Get(table->GetString("image", str()), 0));
    Place(*m_sprite, table, "xoffset", "yoffset", "xcenter", "ycenter");
    str const shadow = table->GetString("shadow", str());
    // With no "shadow" key the shadow sprite stays unattached, and Draw, which draws only
    // m_sprite, does not show it.
    if (shadow.length() == 0)
        return;
    m_shadow->SetTexture(TTexture::Get(shadow, 0));
    Place(*m_shadow, table, "shadowxoffset", "shadowyoffset", "shadowxcenter", "shadowycenter");
    // As the sprite's child the shadow is drawn together with the cursor.
    m_sprite->AddChild(m_shadow);
}

void CursorOverlay::Draw(TDrawSpec const& parent)
{
    Settings* settings = Settings::m_instance;
    // Nothing is drawn or moved while the pointer is outside the window.
    if (!settings || !settings->m_pointerInWindow)
        return;
    if (!settings->m_cursorOSShown) {
        TDrawSpec spec = m_spec.Combine(parent);
        // Flooring snaps the cursor to whole pixels, so a position of 10.7 draws at 10.
        spec.SetPosition(std::floor(spec.Position().x), std::floor(spec.Position().y));
        // Only inside a frame of the engine's renderer.
        TRenderer* renderer = TRenderer::PeekInstance();
        if (!renderer || !renderer->InDraw())
            return;
        // Begin2d is tried only when the renderer is not already in 2d, and End2d follows only if
        // this call began the section.
        bool const began = !renderer->In2d() && renderer->Begin2d();
        m_sprite->Draw(spec, -1);
        if (began)
            renderer->End2d();
        return;
    }
    // The system pointer follows an animation of the cursor's own offset.
    float const tx = m_spec.mMatrix.m[2][0];
    float const ty = m_spec.mMatrix.m[2][1];
    // Example: as the offset animates from 0 to 3 to 5, the system pointer moves by 3 and then by
    // 2; when the offset returns to 0 the stored values reset without moving the pointer.
    if (tx == 0.0f && ty == 0.0f) {
        ms_lastXoffset = 0.0f;
        ms_lastYoffset = 0.0f;
        return;
    }
    TPoint at = settings->GetCursorOSPosition();
    // The cast truncates the difference, so a change under one pixel moves nothing, yet it is
    // still recorded as applied.
    at.x += static_cast<int>(tx - ms_lastXoffset);
    at.y += static_cast<int>(ty - ms_lastYoffset);
    settings->SetCursorOSPosition(at);
    ms_lastXoffset = tx;
    ms_lastYoffset = ty;
}

// ---- The controller ----

TWindow* CursorOverlayControllerDynamicCreate()
{
    return new CursorOverlayController();
}

intptr_t CursorOverlayController::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("CursorOverlayController", &CursorOverlayControllerDynamicCreate);
    return id;
}

CursorOverlayController::OnDrawTask::OnDrawTask(CursorOverlayController* controller)
    : TAnimTask(nullptr), m_controller(controller), m_lastRun(DeltaTime::Now())
{
}

bool CursorOverlayController::OnDrawTask::Animate()
{
    // The controller has gone: the list deletes this task now.
    if (!m_controller)
        return false;
    // The unsigned subtraction gives the time since the last run in DeltaTime::Now units, even
    // across a wrap of the counter.
    unsigned int const now = DeltaTime::Now();
    m_controller->Update(now - m_lastRun);
    m_lastRun = now;
    return true;
}

CursorOverlayController::CursorOverlayController()
{
    // The end iterator means "no current cursor", and the first cursor added becomes current.
    m_current = m_cursors.end();
    SetWindowPos(0, 0);
    SetWindowSize(800, 600);

    // The task goes to the window manager's host when there is a manager, else to the platform;
    // m_taskAdopted records that some list took it.
    m_task = new OnDrawTask(this);
    m_task->Pause();
    m_task->RunOnDraw(true);
    TWindowManager* manager = TWindowManager::GetInstance();
    TPlatform* platform = TPlatform::GetInstance();
    m_taskAdopted = manager || platform;
    if (manager)
        manager->GetHost()->AdoptTask(m_task);
    else if (platform)
        platform->AdoptTask(m_task);

    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    // The functions exist only when the manager has a script link holding a script; calls from Lua
    // land on this controller.
    if (TScript* script = link ? link->GetScript() : nullptr) {
        lua_State* L = script->GetState();
        m_bindings.Register(L, "AddOverlayCursor", this, &CursorOverlayController::AddCursorFromTable);
        m_bindings.Register(L, "ShowCursor", this, &CursorOverlayController::ShowCursor);
        m_bindings.Register(L, "RemoveCursor", this, &CursorOverlayController::RemoveCursor);
    }
}

CursorOverlayController::~CursorOverlayController()
{
    m_bindings.RemoveAll();
    // Out of the platform's list with the controller; a list the platform
    // does not hold (a test's) drops the task on its next run.
    TPlatform* platform = TPlatform::GetInstance();
    // A task that nobody adopted, or one the platform hands back, is deleted here; otherwise its
    // controller pointer is cleared, so its next Animate returns false and its list deletes it.
    if (!m_taskAdopted || (platform && platform->OrphanTask(m_task)))
        delete m_task;
    else
        m_task->m_controller = nullptr;
    // End stays valid after clear, so m_current still means none.
    m_current = m_cursors.end();
    m_cursors.clear();
}

void CursorOverlayController::AddCursor(CursorOverlay* cursor)
{
    if (!cursor)
        return;
    // Example: adding "arrow" twice keeps the first one and deletes the second; a new cursor
    // becomes current only while none is.
    for (auto const& held : m_cursors) {
        if (held->m_name == cursor->m_name) {
            delete cursor;
            return;
        }
    }
    m_cursors.push_back(std::shared_ptr<CursorOverlay>(cursor));
    if (m_current == m_cursors.end())
        m_current = std::prev(m_cursors.end());
}

void CursorOverlayController::AddCursorFromTable(TLuaTable* table)
{
    AddCursor(new CursorOverlay(table));
}

bool CursorOverlayController::SetCurrentCursor(str name)
{
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it) {
        if ((*it)->m_name == name) {
            m_current = it;
            return true;
        }
    }
    // When the name is not found, the current cursor stays as it was.
    LogError(str::getFormatted("Cannot find cursor '%s'", name.c_str()).c_str(), str(__FILE__), __LINE__, false);
    return false;
}

std::shared_ptr<CursorOverlay> CursorOverlayController::GetCurrentCursor()
{
    return m_current == m_cursors.end() ? nullptr : *m_current;
}

void CursorOverlayController::RemoveCursor(str name)
{
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it) {
        if ((*it)->m_name != name)
            continue;
        bool const wasCurrent = m_current == it;
        // erase returns the following cursor, or end after the last one, so removing the current
        // cursor makes its successor current or leaves none; other iterators survive the erase. An
        // unknown name does nothing.
        auto next = m_cursors.erase(it);
        if (wasCurrent)
            m_current = next;
        return;
    }
}

void CursorOverlayController::Update(unsigned int)
{
    // The elapsed time is unused; the spec follows the mouse only while a cursor is current.
    if (m_current == m_cursors.end())
        return;
    Settings* settings = Settings::m_instance;
    if (!settings)
        return;
    m_spec.SetPosition(static_cast<float>(settings->m_mousePosition.x),
                       static_cast<float>(settings->m_mousePosition.y));
}

void CursorOverlayController::Draw()
{
    // ShowCursor(false) hides the overlay without changing which cursor is current.
    if (m_show && m_current != m_cursors.end())
        (*m_current)->Draw(m_spec);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_cursorKeys({"CursorOverlay", nullptr, "A drawn pointer.",
        {{"name", TKeyKind::String, false, "its name"},
         {"image", TKeyKind::String, false, "its picture, a file name"},
         {"xcenter", TKeyKind::Number, false, "its hot spot, pixels"},
         {"ycenter", TKeyKind::Number, false, "its hot spot, pixels"},
         {"xoffset", TKeyKind::Number, false, "its offset, pixels"},
         {"yoffset", TKeyKind::Number, false, "its offset, pixels"},
         {"shadow", TKeyKind::String, false, "its shadow's picture, a file name"},
         {"shadowxcenter", TKeyKind::Number, false, "the shadow's hot spot, pixels"},
         {"shadowycenter", TKeyKind::Number, false, "the shadow's hot spot, pixels"},
         {"shadowxoffset", TKeyKind::Number, false, "the shadow's offset, pixels"},
         {"shadowyoffset", TKeyKind::Number, false, "the shadow's offset, pixels"}}});

}  // namespace
