// Minigame descriptions: the input is Lua text that leaves its description
// in the global table "minigame"; its "type" picks the minigame to build
// (a row of kTypes), its "tutorial" and "tutorialskip" tables become the
// two overlays. The minigame reads its description, then starts, ticks,
// takes clicks, is skipped and runs its finale out, with no dialog hook.
// A crash, a hang or a sanitizer report is a fault. Minigames add their
// row to kTypes and their seeds to fuzz/corpus/fuzz_minigame/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigamemeditate.h"
#include "game/minigames/minigamepuzzleslide.h"
#include "game/minigames/minigametutorial.h"
#include "nblib/platform/failure.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowstyle.h"

namespace {

class Quiet : public TFailure {
public:
    void Failure(char const*, int, char const*) override {}
    void Status(char const*) override {}
};

// The base alone, as a concrete minigame without a puzzle of its own.
class FuzzMinigame : public Minigame {};

struct TypeRow {
    char const* name;
    Minigame* (*create)();
};

TypeRow const kTypes[] = {
    {"Minigame", [] { return static_cast<Minigame*>(new FuzzMinigame()); }},
    {"MinigameJigsaw", [] { return static_cast<Minigame*>(new MinigameJigsaw()); }},
    {"MinigamePuzzleSlide", [] { return static_cast<Minigame*>(new MinigamePuzzleSlide()); }},
    {"MinigameMeditate", [] { return static_cast<Minigame*>(new MinigameMeditate()); }},
};

// A tutorial overlay from the named table of the description, adopted by
// the minigame; none without the table.
void AddOverlay(Minigame& minigame, TLuaTable& description, char const* name)
{
    std::unique_ptr<TLuaTable> table(description.GetTable(name));
    if (!table)
        return;
    auto* overlay = new MinigameTutorial();
    overlay->SetName(str(name));
    TWindowStyle style(table.get());
    overlay->PostChildrenInit(style);
    if (!minigame.AdoptChild(overlay, false))
        delete overlay;
}

void Ticks(int n)
{
    for (int i = 0; i < n; ++i) {
        DeltaTime::m_instance->UpdateTime(DeltaTime::m_instance->m_now + 16);
        TransformManager::m_instance->Update();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static Quiet quiet;
    static bool const ready = [] {
        TLuaParticleSystem::SetErrorHandler(&quiet);
        new DeltaTime();
        new TransformManager();
        return true;
    }();
    (void)ready;

    TScript script(nullptr);
    script.LuaInit();
    // A description that loops forever is the script's own business; the
    // engine gives it no time limit, so cut the text at a size that keeps
    // runs short.
    std::string const text(reinterpret_cast<char const*>(data), size < 8192 ? size : 8192);
    if (script.DoLuaString(str(text.c_str()), static_cast<int>(text.size())) != 0)
        return 0;
    std::unique_ptr<TLuaTable> description(script.GetGlobalTable(str("minigame")));
    if (!description)
        return 0;

    str const type = description->GetString("type", str());
    TypeRow const* row = &kTypes[0];
    for (TypeRow const& candidate : kTypes)
        if (type == str(candidate.name))
            row = &candidate;
    std::unique_ptr<Minigame> minigame(row->create());
    AddOverlay(*minigame, *description, "tutorial");
    AddOverlay(*minigame, *description, "tutorialskip");
    TWindowStyle style(description.get());
    minigame->PostChildrenInit(style);

    minigame->StartMinigame();
    for (int i = 0; i < 40; ++i) {
        Ticks(1);
        minigame->OnTaskAnimate();
        if (i % 7 == 3)
            minigame->OnMouseDown(TPoint{(i * 37) % 800, (i * 53) % 600});
    }
    minigame->ShowHelp();
    Ticks(3);
    minigame->SkipMinigame();
    for (int i = 0; i < 40; ++i) {
        Ticks(1);
        minigame->OnTaskAnimate();
    }
    minigame->Pause();
    minigame->Resume();
    minigame->DialogComplete(nullptr);
    Ticks(3);
    return 0;
}
