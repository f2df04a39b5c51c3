/*
 * Binds the window system to a Lua state: it registers the script-callable globals, makes one Lua
 * constructor per window type and runs the screen library. Scripts build windows through
 * GenericCreate and InitWindow, which push each new window on mWindows so that later children
 * attach to it. Most lookups search the top modal of the window manager and its parent chain.
 * Messages reach Lua in one of two ways: they resume a coroutine that is waiting in
 * HandleGetMessage, or they are appended to the gMessageQueue and gCommandQueue tables.
 */
#include "nblib/window/windowscript.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "nblib/base/clock.h"
#include "nblib/base/debug.h"
#include "nblib/files/stringtable.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/platform/flashhost.h"
#include "nblib/platform/platform.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luamessage.h"
#include "nblib/script/luaobject.h"
#include "nblib/store/cheat.h"
#include "nblib/window/button.h"
#include "nblib/window/image.h"
#include "nblib/window/layeredwindow.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"
#include "nblib/window/screen.h"
#include "nblib/window/slider.h"
#include "nblib/window/text.h"
#include "nblib/window/textedit.h"
#include "nblib/window/windowstyle.h"

namespace {

// Makes the constructor function of a window type. The type name reaches
// it as a value.
char const kTypeConstructorSource[] =
    "return function( name )\n"
    "  return function( table ) Creating( name, table ); table.typename = name;\n"
    "    return function() DoWindow( table ) end end end\n";

// Registry key under which the compiled constructor maker is cached, so the source is built once
// per state.
char const kTypeConstructorKey[] = "nbWindowTypeConstructor";

// Null-safe access to the process's window manager; every caller copes with null.
TWindowManager* Manager() {
    return TWindowManager::GetInstance();
}

// Null when there is no manager or no modal on its stack.
TModalWindow* TopModal() {
    TWindowManager* manager = Manager();
    return manager ? manager->GetTopModalWindow() : nullptr;
}

} // namespace

// Globals are registered before the types and the library, so the library code runs with every
// binding and type constructor already defined.
TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
    RegisterGlobals();
    AddWindowType(str("Slider"), TSlider::ClassId());
    AddWindowType(str("Bitmap"), TImage::ClassId());
    AddWindowType(str("Button"), TButton::ClassId());
    AddWindowType(str("Text"), TText::ClassId());
    AddWindowType(str("TextEdit"), TTextEdit::ClassId());
    AddWindowType(str("Window"), TWindow::ClassId());
    LuaBind::RegisterMessageMetatable(mState);
    RunLibrary();
}

TWindowScript::~TWindowScript() {
    StopMovie();
    // Message objects delete their messages now, while the manager may still
    // hear of it.
    lua_setgcthreshold(mState, 0);
}

// Runs the embedded screen library once. Any load or runtime error leaves the stack as it was
// found, and a load error is logged.
void TWindowScript::RunLibrary() {
    lua_State* L = mState;
    int const top = lua_gettop(L);
    int status =
        luaL_loadbuffer(L, reinterpret_cast<char const*>(gScreenInit), gScreenInitSize, "gScreenInit");
    if (status == 0)
        status = ProtectedCall(0, 0);
    else
        WriteDbg("gScreenInit: %s", nbLuaToStr(L, -1).c_str());
    lua_settop(L, top);
}

// --- The window stack ---

void TWindowScript::NewModalWindow(TModalWindow* modal) {
    // A new modal restarts the window stack with the modal as its only entry, so the next windows
    // are created inside it.
    mWindows.clear();
    mWindows.push_back(modal);
}

void TWindowScript::PushWindow(TWindow* window) {
    mWindows.push_back(window);
}

void TWindowScript::PopWindow() {
    // The bottom entry is never popped, so GetCurrentWindow keeps a window while a modal is
    // active.
    if (mWindows.size() > 1) mWindows.pop_back();
}

bool TWindowScript::EnableStringTable(bool enable) {
    // Returns the earlier setting so a caller can restore it afterwards.
    bool const previous = mStringTableEnabled;
    mStringTableEnabled = enable;
    return previous;
}

// --- Window types ---

void TWindowScript::AddWindowType(str name, intptr_t classId) {
    lua_State* L = mState;
    int const top = lua_gettop(L);
    lua_pushstring(L, kTypeConstructorKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The first call compiles the source and runs it. The resulting maker is stored in the
    // registry and stays on the stack for the call below.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, kTypeConstructorSource, sizeof(kTypeConstructorSource) - 1, "AddWindowType") !=
                0 ||
            lua_pcall(L, 0, 1, 0) != 0) {
            // If the maker cannot be built, the type is left out of mWindowTypes as well.
            lua_settop(L, top);
            return;
        }
        lua_pushstring(L, kTypeConstructorKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlstring(L, name.c_str(), name.length());
    // maker(name) returns the constructor. It is stored as the global with the type's name, so
    // that Button{...} records the table, tags it with typename and returns a function that calls
    // DoWindow.
    if (lua_pcall(L, 1, 1, 0) == 0) {
        lua_pushlstring(L, name.c_str(), name.length());
        lua_insert(L, -2);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, top);
    // The C++ type table is updated even when the Lua call above failed.
    mWindowTypes.AddWindowType(name, classId);
}

intptr_t TWindowScript::FindWindowType(str name) const {
    return mWindowTypes.FindWindowType(name);
}

// --- Messages ---

void TWindowScript::PushMessage(TMessage* message) {
    lua_State* L = mState;
    // A null message still reaches Lua, as an empty command-only message.
    if (!message) {
        LuaBind::Push(L, new TMessage(TMessage::kCommandOnly, str()));
    } else if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        // A wrapper already stands for a Lua object; that object is pushed and only the C++
        // wrapper is freed.
        static_cast<TLuaMessageWrapper*>(message)->PushLuaMessage();
        delete message; // the Lua object lives on
    } else {
        LuaBind::Push(L, message); // the new object owns it
    }
}

void TWindowScript::AppendToQueue(char const* queue) {
    // Precondition: the value to queue is on top of the stack. Its index is kept so it can be
    // passed to table.insert(queue, value).
    lua_State* L = mState;
    int const value = lua_gettop(L);
    PushGlobal(L, "table");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "insert");
        lua_gettable(L, -2);
        lua_remove(L, -2);
        PushGlobal(L, queue);
        lua_pushvalue(L, value);
        // The insert is skipped silently when table.insert or the queue global is missing.
        if (lua_isfunction(L, -3) && lua_istable(L, -2)) lua_pcall(L, 2, 0, 0);
    }
    // Resets the stack to below the value, so the queued value is popped as well.
    lua_settop(L, value - 1);
}

void TWindowScript::AfterResume() {
    if (!CoroutineActive()) Pause();
}

bool TWindowScript::OnMessage(TMessage* message, TLuaFunction* command) {
    lua_State* L = mState;
    // While a coroutine is running, messages are never queued; they either resume it or are
    // dropped.
    if (CoroutineActive()) {
        if (mWaiting) {
            // The message, and the command if there is one, become the results of the yield in
            // HandleGetMessage.
            PushMessage(message);
            int count = 1;
            if (command) {
                command->Push();
                ++count;
            }
            // A non-zero status from Resume clears mWaiting, so later messages are no longer fed
            // to this coroutine.
            if (Resume(count) != 0) mWaiting = false;
            AfterResume();
            return true;
        }
        // Yielded some other way: only a command is run, and at once.
        if (command) {
            command->Push();
            if (lua_isfunction(L, -1))
                ProtectedCall(0, 0);
            else
                lua_pop(L, 1);
        }
        return false;
    }
    // When no coroutine is active, the message goes to gMessageQueue and the command, kept apart,
    // to gCommandQueue.
    PushMessage(message);
    AppendToQueue("gMessageQueue");
    if (command) {
        command->Push();
        AppendToQueue("gCommandQueue");
    }
    return true;
}

bool TWindowScript::InjectFunction() {
    // Expects a function on top of the stack. A nil is slipped beneath it, and both values resume
    // the coroutine as (nil, function).
    lua_State* L = mState;
    lua_pushnil(L);
    lua_insert(L, -2);
    bool const ok = Resume(2) == 0;
    AfterResume();
    return ok;
}

int TWindowScript::HandleGetMessage(lua_State* L) {
    // With one argument, the wait is bounded by that many timer units through SetDelay. Without an
    // argument, the script pauses until a message resumes it.
    if (lua_gettop(L) == 1)
        SetDelay(LuaBind::ToUnsigned(lua_tonumber(L, 1)), true, true, false);
    else
        Pause();
    mWaiting = true;
    lua_settop(L, 0);
    // The yield hands the value of the global gYieldResult back as its single result.
    PushGlobal(L, "gYieldResult");
    return lua_yield(L, 1);
}

int TWindowScript::CallFunction(char const* name, std::vector<str> const& args) {
    lua_State* L = mState;
    int const top = lua_gettop(L);
    PushGlobal(L, name);
    for (str const& arg : args)
        lua_pushlstring(L, arg.c_str(), arg.length());
    int const status = RunFunction(static_cast<int>(args.size()), 0);
    // The stack is cut back only when the call failed or no coroutine is left running; a running
    // coroutine keeps what it pushed.
    if (!CoroutineActive() || status != 0) lua_settop(L, top);
    return status;
}

void TWindowScript::CloseRequested() {
    StopMovie();
}

// --- Creating windows ---

namespace {
// Shared by every TWindowScript in the process. It is null until set, and then no check is run.
TWindowScript::DescriptionCheck gDescriptionCheck = nullptr;
}

void TWindowScript::SetDescriptionCheck(DescriptionCheck check) {
    gDescriptionCheck = check;
}

int TWindowScript::GenericCreate(lua_State* L) {
    // Only the description table in the first argument is kept.
    lua_settop(L, 1);
    TLuaTable table(L);
    TWindowStyle style(&table);
    str const type = style.GetString(str("typename"), str());
    TWindow* window = mWindowTypes.CreateWindow(type);
    bool created = false;
    if (!window)
        WriteDbg("GenericCreate: no window type \"%s\"", type.c_str());
    else {
        // The check sees the description before the window is initialised, and only for known
        // types.
        if (gDescriptionCheck)
            gDescriptionCheck(table, type);
        created = InitWindow(window, style);
    }
    lua_pushboolean(L, created);
    return 1;
}

bool TWindowScript::InitWindow(TWindow* window, TWindowStyle& style) {
    TWindow* parent = GetCurrentWindow();
    // The new window is always consumed. On failure, with no current window or a refused adoption,
    // it is deleted here and false is returned.
    if (!parent || !parent->AdoptChild(window, true)) {
        delete window;
        return false;
    }
    window->Init(style);
    // Pushed so that windows created while its description runs become its children; PopWindow
    // ends that.
    PushWindow(window);
    // Exposes the size of the window just initialised as the globals gDialogWidth and
    // gDialogHeight.
    SetGlobalNumber(str("gDialogWidth"), window->GetWindowWidth());
    SetGlobalNumber(str("gDialogHeight"), window->GetWindowHeight());
    return true;
}

void TWindowScript::PostCreate(TLuaTable* table, str) {
    TWindow* window = GetCurrentWindow();
    if (!window || !table) return;
    TWindowStyle style(table);
    // Runs on the current window once its children exist; the second argument is ignored.
    window->PostChildrenInit(style);
}

// --- Searches ---

TWindow* TWindowScript::FindInTopModal(str name) const {
    TModalWindow* top = TopModal();
    return top ? top->GetChildWindow(name, -1) : nullptr;
}

TWindow* TWindowScript::FindInCurrent(str name) const {
    TWindow* current = GetCurrentWindow();
    return current ? current->GetChildWindow(name, -1) : nullptr;
}

std::vector<TWindow*> TWindowScript::TopModalChain() const {
    // The order is the top modal first, then each parent up to the root, so lookups prefer the top
    // modal.
    std::vector<TWindow*> chain;
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        chain.push_back(w);
    return chain;
}

// --- Labels, images and positions ---

str TWindowScript::GetLabel(str name) {
    // With no top modal the result is empty. Otherwise, failures come back as marker text built
    // from the name, for example "ok_is_not_found".
    if (!TopModal()) return str();
    TWindow* window = FindInTopModal(name);
    if (!window) return name + "_is_not_found";
    if (auto* label = dynamic_cast<TScriptLabelWindow*>(window)) return label->GetScriptLabel();
    return name + "_is_not_a_TText_window_or_TButton";
}

void TWindowScript::SetLabel(str name, str text) {
    if (auto* label = dynamic_cast<TScriptLabelWindow*>(FindInTopModal(name))) label->SetScriptLabel(text);
}

void TWindowScript::RegisterHotkey(str key, str button) {
    TModalWindow* top = TopModal();
    if (key.length() && top) top->AddHotkey(key, button);
}

str TWindowScript::TagHotKey(str key, str label, str) {
    // The last byte of key is matched case-insensitively against the label. With key "@s" and
    // label "Save" the result is "<u>S</u>ave". With no match, or an empty key, the label is
    // returned unchanged.
    if (!key.length()) return label;
    unsigned char const k = static_cast<unsigned char>(key.c_str()[key.length() - 1]);
    char const* text = label.c_str();
    size_t const length = label.length();
    for (size_t p = 0; p < length; ++p) {
        if (std::tolower(static_cast<unsigned char>(text[p])) != std::tolower(k)) continue;
        // A matched byte of 0xC0 or more counts as the lead of a multi-byte UTF-8 sequence; take
        // is cut short at the label's end.
        size_t const width = k < 0xC0 ? 1 : k < 0xE0 ? 2 : k < 0xF0 ? 3 : 4;
        size_t const take = std::min(width, length - p);
        str out(text, p);
        out += "<u>";
        out += str(text + p, take);
        out += "</u>";
        out += str(text + p + 1, length - p - 1);
        return out;
    }
    return label;
}

int TWindowScript::StripKeyFromLabel(lua_State* L) {
    // Reads the last argument. Only the first '&' is removed, and the byte after it becomes the
    // key: "&Open" gives "Open" and "@O".
    str label = nbLuaToStr(L, lua_gettop(L));
    char const* text = label.c_str();
    char const* amp = std::strchr(text, '&');
    if (!amp) {
        lua_pushlstring(L, label.c_str(), label.length());
        lua_pushstring(L, "");
        return 2;
    }
    size_t const p = static_cast<size_t>(amp - text);
    unsigned char const next = static_cast<unsigned char>(amp[1]);
    str key;
    // If '&' ends the label or is followed by a byte of 0xC0 or more, the key is empty, but the
    // '&' is still removed.
    if (next != 0 && next < 0xC0) {
        char const k[3] = {'@', static_cast<char>(next), 0};
        key = str(k);
    }
    str out(text, p);
    out += str(text + p + 1, label.length() - p - 1);
    lua_pushlstring(L, out.c_str(), out.length());
    lua_pushlstring(L, key.c_str(), key.length());
    return 2;
}

void TWindowScript::SetBitmap(str name, str image, float scale) {
    TWindow* window = FindInTopModal(name);
    // Names that are not image windows are ignored. The texture is looked up by image name and
    // drawn with the given scale.
    if (window && window->IsKindOf(TImage::ClassId()))
        static_cast<TImage*>(window)->SetTexture(TTexture::Get(image, 0), scale);
}

bool TWindowScript::ImageLoaded(str name) {
    TWindow* window = FindInTopModal(name);
    return window && window->IsKindOf(TImage::ClassId()) && static_cast<TImage*>(window)->GetTexture();
}

void TWindowScript::SetPosition(str name, int x, int y) {
    TWindow* window = FindInTopModal(name);
    if (!window) return;
    int w = window->GetWindowWidth();
    int h = window->GetWindowHeight();
    // Each axis goes through FixSize with the window's current size before the move, so the
    // numbers given may be adjusted.
    window->FixSize(&x, &w, &TWindow::GetWindowWidth, false, false, false);
    window->FixSize(&y, &h, &TWindow::GetWindowHeight, false, false, false);
    window->SetWindowPos(x, y);
}

int TWindowScript::SetCommand(lua_State* L) {
    // The function is held first; when no button takes it, the hold ends
    // here with the handle.
    lua_pushvalue(L, lua_gettop(L));
    // The command wraps the copy of the last argument pushed above; the first argument names the
    // button.
    auto command = std::make_unique<TLuaFunction>(L);
    str const name = nbLuaToStr(L, 1);
    // If the name does not find a button, the unique_ptr frees the command at return.
    if (auto* button = dynamic_cast<TScriptButtonWindow*>(FindInTopModal(name)))
        button->SetScriptCommand(std::move(command));
    return 0;
}

void TWindowScript::SetWindowName(str name) {
    if (TWindow* window = GetCurrentWindow()) window->SetName(name);
}

void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* colour) {
    TWindowManager* manager = Manager();
    if (!manager || !manager->GetScreen() || !rect || !colour) return;
    // Numbers are read from array slots 1 to 4 of each table, and missing slots read as 0.
    TURect r{LuaBind::ToUnsigned(rect->GetNumber(1, 0)), LuaBind::ToUnsigned(rect->GetNumber(2, 0)),
             LuaBind::ToUnsigned(rect->GetNumber(3, 0)), LuaBind::ToUnsigned(rect->GetNumber(4, 0))};
    // Normalised, then kept within the screen.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.Check();
    TRect const& s = manager->GetScreen()->GetRect();
    // Negative screen edges count as 0. For example, a rectangle running from 900 to 50 on an
    // 800-wide screen is swapped to 50 to 900, then clamped to 50 to 800.
    r.left = std::max(r.left, static_cast<unsigned int>(std::max(s.left, 0)));
    r.top = std::max(r.top, static_cast<unsigned int>(std::max(s.top, 0)));
    r.right = std::min(r.right, static_cast<unsigned int>(std::max(s.right, 0)));
    r.bottom = std::min(r.bottom, static_cast<unsigned int>(std::max(s.bottom, 0)));
    // A rectangle that is empty after clamping draws nothing.
    if (r.left >= r.right || r.top >= r.bottom) return;
    TColor const c{static_cast<float>(colour->GetNumber(1, 0)), static_cast<float>(colour->GetNumber(2, 0)),
                   static_cast<float>(colour->GetNumber(3, 0)), static_cast<float>(colour->GetNumber(4, 0))};
    TWindowRenderer* renderer = manager->GetRenderer();
    if (!renderer) return;
    // The clip is set to the fill rectangle itself, so the fill cannot spill past the clamped
    // area.
    renderer->PushClippingRectangle(r);
    renderer->FillRect(r, c);
    renderer->PopClippingRectangle();
}

// --- Platform values ---

unsigned int TWindowScript::GetTimer() {
    TPlatform* platform = TPlatform::GetInstance();
    // Without a platform, the base clock nbTimer is used instead.
    return platform ? platform->Timer() : nbTimer();
}

str TWindowScript::GetConfig(str key, str defaultValue) {
    // The keys that guard stored data are not for scripts.
    if (nbConfigKeyHiddenFromScripts(key)) return defaultValue;
    return TPlatform::GetConfig(key, defaultValue);
}

bool TWindowScript::IsEnabled(str key) {
    return !nbConfigKeyHiddenFromScripts(key) && TPlatform::IsEnabled(key);
}

bool TWindowScript::StringToClipboard(str text) {
    TPlatform* platform = TPlatform::GetInstance();
    return platform && platform->StringToClipboard(text);
}

str TWindowScript::GetString(str id, str p1, str p2, str p3, str p4, str p5) {
    // An id starting with '#' is literal text: "#Hello" returns "Hello" and never reaches the
    // string table.
    if (id.length() && id.c_str()[0] == '#') return str(id.c_str() + 1);
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    // Without a platform or string table, the table's kMissing text is returned.
    if (!table) return str(TStringTable::kMissing);
    return table->GetString(id, p1, p2, p3, p4, p5);
}

// --- Windows ---

void TWindowScript::DoSelectLayer(int layer) {
    TWindow* window = GetCurrentWindow();
    // Applies only when the current window is a layered window; otherwise nothing happens.
    if (window && window->IsKindOf(TLayeredWindow::ClassId()))
        static_cast<TLayeredWindow*>(window)->SetCurrentLayer(layer);
}

bool TWindowScript::EnableWindow(str name, bool on) {
    // Only the first level that holds the name is changed. The result is false when no level has
    // it.
    for (TWindow* level : TopModalChain()) {
        TWindow* window = level->GetChildWindow(name, -1);
        if (!window) continue;
        unsigned int const flags = window->GetFlags();
        window->SetFlags(on ? (flags | TWindow::kVisible)
                            : (flags & ~static_cast<unsigned int>(TWindow::kVisible)));
        // A button being hidden also receives OnMouseLeave.
        if (!on && dynamic_cast<TScriptButtonWindow*>(window)) window->OnMouseLeave();
        UpdateWindow();
        return true;
    }
    return false;
}

// The first level holding the name decides the answer. If that window is not a button, the answer
// is false, even when a higher level has a button with the same name.
bool TWindowScript::GetButtonToggleState(str name) {
    for (TWindow* level : TopModalChain()) {
        TWindow* window = level->GetChildWindow(name, -1);
        if (!window) continue;
        auto* button = dynamic_cast<TScriptButtonWindow*>(window);
        return button && button->GetScriptOn();
    }
    return false;
}

void TWindowScript::SetButtonToggleState(str name, bool on) {
    // Unlike the getter, this sets every button with that name on every level of the chain.
    for (TWindow* level : TopModalChain())
        if (auto* button = dynamic_cast<TScriptButtonWindow*>(level->GetChildWindow(name, -1)))
            button->SetScriptOn(on);
}

void TWindowScript::ScriptPopWindow() {
    PopWindow();
}

void TWindowScript::RealSetFocus(str name) {
    // The name is looked up under the current window, not the top modal. If nothing is found,
    // focus is set to null.
    if (TWindowManager* manager = Manager()) manager->SetFocusWindow(FindInCurrent(name));
}

void TWindowScript::UpdateWindow() {
    if (TWindowManager* manager = Manager()) manager->InvalidateScreen();
}

// The returned "%8x" id text can be passed to DoPopModal, which matches either a name or this
// text.
str TWindowScript::PushModal(str name) {
    TWindowManager* manager = Manager();
    if (!manager) return str();
    auto* modal = new TModalWindow();
    modal->SetName(name);
    manager->PushModal(modal);
    return TWindowManager::IdText(modal->GetId());
}

void TWindowScript::ClearModalChildren() {
    TModalWindow* top = TopModal();
    if (!top) return;
    // Tasks are destroyed before the children. Size and position then return to zero so the modal
    // can be rebuilt from nothing.
    top->DestroyTasks();
    top->DestroyAllChildren();
    top->SetWindowSize(0, 0);
    top->SetWindowPos(0, 0);
}

int TWindowScript::GetWindowDepth() {
    // Counts the top modal and every parent above it, so the result is 0 with no modal.
    return static_cast<int>(TopModalChain().size());
}

void TWindowScript::DoPopModal(str name) {
    if (TWindowManager* manager = Manager()) manager->PopModal(name);
}

void TWindowScript::DestroyWindow(str name) {
    TWindowManager* manager = Manager();
    TWindow* window = FindInCurrent(name);
    // The window is searched under the current window; windows without a parent are left alone.
    if (!manager || !window || !window->GetParent()) return;
    // A modal on the stack (the current window itself, after PushModal) is
    // closed as DoPopModal closes it; the stack never keeps a deleted window.
    if (manager->PopModalWindow(window)) return;
    // Orphaning comes first so the parent no longer refers to the window while it waits for
    // deferred deletion.
    window->GetParent()->OrphanChild(window);
    // The window stack must not keep a window that is going away.
    mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
    manager->SafeDestroyWindow(window);
}

void TWindowScript::DoFitToChildren() {
    if (TWindow* window = GetCurrentWindow()) window->FitToChildren();
}

// --- Messages made and posted by scripts ---

TMessage* TWindowScript::CreateNamedMessage(int type, str name) {
    return new TMessage(type, name);
}

TMessage* TWindowScript::CreateCloseMessage() {
    TWindow* window = GetCurrentWindow();
    // Targets the current window by its "%8x" id text, or by empty text when there is none.
    return new TMessage(TMessage::kCloseWindow, window ? TWindowManager::IdText(window->GetId()) : str());
}

int TWindowScript::Post(lua_State* L, bool toParent) {
    TWindowManager* manager = Manager();
    if (!manager || !LuaBind::IsMessageObject(L, 1)) {
        WriteDbg("PostMessage: the argument is not a message");
        return 0;
    }
    // A copy of the message object goes on top for the wrapper, which lets the Lua object outlive
    // this call.
    lua_pushvalue(L, 1);
    auto* message = new TLuaMessageWrapper(L);
    if (toParent) {
        // Without a top modal the message goes untargeted.
        TModalWindow* top = manager->GetTopModalWindow();
        message->mTarget = top ? top->GetParent() : nullptr;
    }
    manager->PostWindowMessage(message);
    return 0;
}

int TWindowScript::PostMessage(lua_State* L) {
    return Post(L, false);
}

int TWindowScript::PostMessageToParent(lua_State* L) {
    return Post(L, true);
}

// --- Movies ---

bool TWindowScript::StartMovie(str name, bool translate, bool allowInput) {
    // An empty name fails without stopping the movie that is already playing.
    if (!name.length()) return false;
    StopMovie();
    mMovie = new TFlashHost(name.c_str());
    // A movie that fails to start is deleted here, so mMovie is null again and false is returned.
    if (!mMovie->Start(false, translate, allowInput)) {
        delete mMovie;
        mMovie = nullptr;
        return false;
    }
    return true;
}

bool TWindowScript::IsMoviePlaying() {
    return mMovie && mMovie->IsPlaying();
}

void TWindowScript::StopMovie() {
    // Safe to call repeatedly; the destructor and CloseRequested both use it.
    if (!mMovie) return;
    mMovie->Stop();
    delete mMovie;
    mMovie = nullptr;
}

// --- Registration ---

void TWindowScript::RegisterGlobals() {
    lua_State* L = mState;
    using W = TWindowScript;
    LuaBind::Register(L, "PostCreate", this, &W::PostCreate);
    LuaBind::Register(L, "GetLabel", this, &W::GetLabel);
    LuaBind::Register(L, "_RegisterHotkey", this, &W::RegisterHotkey);
    LuaBind::Register(L, "SetLabel", this, &W::SetLabel);
    LuaBind::Register(L, "TagHotKey", this, &W::TagHotKey);
    LuaBind::Register(L, "_SetBitmap", this, &W::SetBitmap);
    LuaBind::Register(L, "SetPosition", this, &W::SetPosition);
    LuaBind::Register(L, "SetCommand", this, &W::SetCommand);
    LuaBind::Register(L, "StripKeyFromLabel", this, &W::StripKeyFromLabel);
    LuaBind::Register(L, "SetWindowName", this, &W::SetWindowName);
    LuaBind::Register(L, "FillRect", this, &W::FillRect);
    LuaBind::Register(L, "GetTimer", this, &W::GetTimer);
    LuaBind::Register(L, "GetConfig", this, &W::GetConfig);
    LuaBind::Register(L, "IsEnabled", this, &W::IsEnabled);
    LuaBind::Register(L, "DoSelectLayer", this, &W::DoSelectLayer);
    LuaBind::Register(L, "EnableWindow", this, &W::EnableWindow);
    LuaBind::Register(L, "GetButtonToggleState", this, &W::GetButtonToggleState);
    LuaBind::Register(L, "SetButtonToggleState", this, &W::SetButtonToggleState);
    LuaBind::Register(L, "PopWindow", this, &W::ScriptPopWindow);
    LuaBind::Register(L, "RealSetFocus", this, &W::RealSetFocus);
    LuaBind::Register(L, "StringToClipboard", this, &W::StringToClipboard);
    LuaBind::Register(L, "UpdateWindow", this, &W::UpdateWindow);
    LuaBind::Register(L, "PushModal", this, &W::PushModal);
    LuaBind::Register(L, "ClearModalChildren", this, &W::ClearModalChildren);
    LuaBind::Register(L, "GetWindowDepth", this, &W::GetWindowDepth);
    LuaBind::Register(L, "DoPopModal", this, &W::DoPopModal);
    LuaBind::Register(L, "HandleGetMessage", this, &W::HandleGetMessage);
    LuaBind::Register(L, "GenericCreate", this, &W::GenericCreate);
    LuaBind::Register(L, "CreateNamedMessage", this, &W::CreateNamedMessage);
    LuaBind::Register(L, "CreateCloseMessage", this, &W::CreateCloseMessage);
    LuaBind::Register(L, "PostMessage", this, &W::PostMessage);
    LuaBind::Register(L, "PostMessageToParent", this, &W::PostMessageToParent);
    LuaBind::Register(L, "_GetString", this, &W::GetString);
    LuaBind::Register(L, "StartMovie", this, &W::StartMovie);
    LuaBind::Register(L, "IsMoviePlaying", this, &W::IsMoviePlaying);
    LuaBind::Register(L, "StopMovie", this, &W::StopMovie);
    LuaBind::Register(L, "ImageLoaded", this, &W::ImageLoaded);
    LuaBind::Register(L, "DestroyWindow", this, &W::DestroyWindow);
    LuaBind::Register(L, "DoFitToChildren", this, &W::DoFitToChildren);
}
