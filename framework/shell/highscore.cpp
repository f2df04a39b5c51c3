/*
 * Fills the best-times screen, a GameWindow that takes keyboard focus when made and binds the time
 * formatter into the window script. After the base window's init, PostChildrenInit reads the row
 * count and the flat default list. nbHighscoreRows then merges the defaults with the stored times.
 * Each row's name and time are written into numbered labels through the script's SetLabel.
 */
#include "framework/shell/highscore.h"

#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/screens/screenutils.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscript.h"
#include "nblib/window/windowstyle.h"

namespace {

static nbDescriptionSchemaRegistrar const s_keys({
    "HighscoreWindow",
    "GameWindow",
    "The best playing times: defaults and stored times, shortest first, in labels textname0/textscore0 ...",
    {{"namecount", TKeyKind::Number, false, "number of rows to fill"},
     {"defaultvalues", TKeyKind::Table, true, "default entries as a flat list: name, time in ms, name, time ..."}}});

}  // namespace

TWindow* HighscoreDynamicCreate() { return new Highscore(); }

intptr_t Highscore::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("Highscore", &HighscoreDynamicCreate);
    return id;
}

Highscore::Highscore()
{
    AddKindFlags(kCanFocus);
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->SetFocusWindow(this);
    // The formatter is bound only if the window script exists when the window is constructed.
    if (TScript* script = nbWindowScript())
        m_bindings.Register(script->GetState(), "NumberToStrTimeFormat", this, &Highscore::TimeText);
}

Highscore::~Highscore() = default;

str Highscore::TimeText(unsigned int seconds) { return NumberToStrTimeFormat(seconds); }

void Highscore::PostChildrenInit(TWindowStyle& style)
{
    GameWindow::PostChildrenInit(style);
    // A missing namecount reads as 0.
    unsigned int const count = LuaBind::ToUnsigned(style.GetNumber(str("namecount"), 0));
    nbHeldTable table;
    table = nbStyleTable(style, "defaultvalues");
    // Without defaults, the error is logged and no label changes, though the base window has
    // already been set up.
    if (!table) {
        LogError("Cannot find defaultvalues for Highscore!", str(__FILE__), __LINE__, true);
        return;
    }
    std::vector<HighscoreEntry> defaults;
    int const size = table->GetSize();
    // Example: {"A", 90000, "B", 120000} gives A at 90000 ms and B at 120000 ms; a trailing name
    // with no time gets 0.
    for (int i = 1; i <= size; i += 2)
        defaults.push_back(HighscoreEntry{table->GetString(i, str()), LuaBind::ToUnsigned(table->GetNumber(i + 1, 0))});
    // Stored times come from Settings when it exists; otherwise null is passed.
    std::vector<HighscoreEntry> const rows =
        nbHighscoreRows(std::move(defaults), Settings::m_instance ? Settings::m_instance->GetHiscores() : nullptr,
                        count);

    // The window script's SetLabel, with the texts handed over as values:
    // names are data, never script text, and are shown as typed, never
    // read as markup. Rows past the list keep their labels.
    TWindowManager* manager = TWindowManager::GetInstance();
    auto* script = manager ? dynamic_cast<TWindowScript*>(manager->GetScript()) : nullptr;
    if (!script)
        return;
    for (size_t n = 0; n < rows.size(); ++n) {
        unsigned int const row = static_cast<unsigned int>(n);
        script->CallFunction("SetLabel", {str::getFormatted("textname%u", row), nbPlainText(rows[n].name)});
        // Scores are kept in ms but the formatter takes seconds, so 90000 is shown as the format
        // of 90.
        script->CallFunction("SetLabel",
                             {str::getFormatted("textscore%u", row), NumberToStrTimeFormat(rows[n].score / 1000)});
    }
}
