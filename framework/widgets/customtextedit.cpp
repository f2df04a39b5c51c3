/*
 * Extends the engine's text entry. Init reads its own style keys before the base does, and a
 * mouse-down takes focus. When "clearinitial" is set, the first mouse-up or key clears the preset
 * text once. Typed ASCII letters can be forced to one case, each key the base accepts plays a
 * randomly picked loaded sound, and a named window in the enclosing modal is shown or hidden by
 * the text's length. Sounds added in Init are released in the destructor.
 */
#include "framework/widgets/customtextedit.h"

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

TWindow* CustomTextEditDynamicCreate()
{
    return new CustomTextEdit();
}

intptr_t CustomTextEdit::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("CustomTextEdit", &CustomTextEditDynamicCreate);
    return id;
}

CustomTextEdit::CustomTextEdit()
{
    // Seeding from the clock varies the sound picks between runs.
    m_random.Seed(DeltaTime::Now());
}

CustomTextEdit::~CustomTextEdit()
{
    for (unsigned int id : m_keySounds)
        AudioManager::Release(id);
}

void CustomTextEdit::Init(TWindowStyle& style)
{
    // The flag is inverted: "clearinitial" true leaves m_cleared false so ClearInitial still has
    // work; without the key the text is not cleared.
    m_cleared = !style.GetBool(str("clearinitial"), false);
    m_enableWindow = style.GetString(str("enablewindow"), str());
    m_forceUpper = style.GetBool(str("forceupper"), false);
    // forcelower is read only when forceupper is off, so upper case wins when both are set.
    if (!m_forceUpper)
        m_forceLower = style.GetBool(str("forcelower"), false);
    if (TLuaTable* sounds = style.GetTable(str("sounds"))) {
        AudioManager* audio = AudioManager::m_instance;
        TLuaObjectWrapper* key = nullptr;
        // Each value's string goes to the audio manager and its id is kept; every table and value
        // handed out here is deleted after use, and no sounds are kept without an audio manager.
        while (TLuaTable* value = sounds->GetNext(&key)) {
            if (audio)
                m_keySounds.push_back(audio->Add(value->AsString(), false));
            delete value;
        }
        delete sounds;
    }
    TTextEdit::Init(style);
}

bool CustomTextEdit::OnMouseDown(TPoint const& point)
{
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->SetFocusWindow(this);
    return TText::OnMouseDown(point);
}

bool CustomTextEdit::ClearInitial()
{
    if (m_cleared)
        return false;
    m_cleared = true;
    SetText(str(""));
    return true;
}

bool CustomTextEdit::OnMouseUp(TPoint const& point)
{
    // The mouse-up that clears the hint is consumed and not passed to the base.
    if (ClearInitial())
        return true;
    return TText::OnMouseUp(point);
}

bool CustomTextEdit::OnChar(char c)
{
    unsigned char const code = static_cast<unsigned char>(c);
    // Only ASCII letters change, by the 32 between the cases, so 'q' becomes 'Q' under forceupper.
    if (m_forceUpper && code >= 'a' && code <= 'z')
        c = static_cast<char>(code - 32);
    else if (!m_forceUpper && m_forceLower && code >= 'A' && code <= 'Z')
        c = static_cast<char>(code + 32);
    return TTextEdit::OnChar(c);
}

bool CustomTextEdit::KeyHit(eKeyType type, char c)
{
    // Clearing before the base handles the key lets the first key's character go into an empty
    // field.
    ClearInitial();
    if (!TTextEdit::KeyHit(type, c))
        return false;
    if (!m_keySounds.empty()) {
        unsigned int const a = m_random.Rand32();
        unsigned int const b = m_random.Rand32();
        // The clamp keeps the index inside the list should the product reach its size; with three
        // sounds and u = 0.5 the index is 1.
        double const u = ((a >> 5) * 67108864.0 + (b >> 6)) / 9007199254740992.0;
        size_t index = static_cast<size_t>(u * static_cast<double>(m_keySounds.size()));
        if (index >= m_keySounds.size())
            index = m_keySounds.size() - 1;
        m_lastKeySound = index;
        if (AudioManager* audio = AudioManager::m_instance)
            audio->Play(m_keySounds[index], nullptr);
    }
    // Only a character key counts +1 and only an edit key with code 8 counts -1; other keys leave
    // the target as it is.
    if (type == kKeyChar)
        TestEnable(+1);
    else if (type == kKeyEdit && c == 8)
        TestEnable(-1);
    return true;
}

void CustomTextEdit::TestEnable(int delta)
{
    if (m_enableWindow.length() == 0)
        return;
    TModalWindow* modal = FindParentModal();
    // The target is looked up by name among the enclosing modal's children on each call; without a
    // modal or a match nothing happens.
    TWindow* target = modal ? modal->GetChildWindow(m_enableWindow, -1) : nullptr;
    if (!target)
        return;
    // Example: empty text with delta +1 gives 1 and shows the target; "a" with delta -1 gives 0
    // and hides it.
    long const length = static_cast<long>(GetText().length()) + delta;
    unsigned int const flags = target->GetFlags();
    target->SetFlags(length > 0 ? (flags | TWindow::kVisible) : (flags & ~TWindow::kVisible));
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_textEditKeys({"TextEdit", "Text.engine", "A text entry field.",
        {{"password", TKeyKind::Boolean, false, "its text is shown as stars"},
         {"length", TKeyKind::Number, false, "the most characters it takes"},
         {"ignore", TKeyKind::String, false, "characters it refuses"},
         {"utf8", TKeyKind::Boolean, false, "its text is UTF-8"},
         {"clearinitial", TKeyKind::Boolean, false, "its first text stays until the first key"},
         {"enablewindow", TKeyKind::String, false, "a window enabled only while it holds text"},
         {"forceupper", TKeyKind::Boolean, false, "letters become capitals"},
         {"forcelower", TKeyKind::Boolean, false, "letters become small letters"},
         {"sounds", TKeyKind::Table, false, "the sounds of its keys"}}});

}  // namespace
