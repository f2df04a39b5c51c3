// Minigame descriptions: the input is Lua text that leaves its description
// in the global table "minigame"; its "type" picks the minigame to build
// (a row of kTypes), its "tutorial" and "tutorialskip" tables become the
// two overlays. The minigame reads its description, then starts, ticks,
// takes clicks, is skipped and runs its finale out, with no dialog hook.
// A crash, a hang or a sanitizer report is a fault. Minigames add their
// row to kTypes and their seeds to fuzz/corpus/fuzz_minigame/. A string
// "locationsource" in the description becomes the file "fuzz/location.lua"
// (in memory), for minigames that read a location script.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamealchemy.h"
#include "game/minigames/minigamebomb.h"
#include "game/minigames/minigamegridcircuit.h"
#include "game/minigames/minigamejadecoin.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigamechest.h"
#include "game/minigames/minigamegears.h"
#include "game/minigames/minigamejar.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigamejournal.h"
#include "game/minigames/minigamemahjong.h"
#include "game/minigames/minigamemeditate.h"
#include "game/minigames/minigamepuzzleslide.h"
#include "game/minigames/minigamesafe.h"
#include "game/minigames/minigamespyglass.h"
#include "game/minigames/minigametangram.h"
#include "game/minigames/minigametutorial.h"
#include "nblib/files/file.h"
#include "nblib/files/memoryfile.h"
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
    {"MinigameGridCircuit", [] { return static_cast<Minigame*>(new MinigameGridCircuit()); }},
    {"MinigameSafe", [] { return static_cast<Minigame*>(new MinigameSafe()); }},
    {"MinigameSpyglass", [] { return static_cast<Minigame*>(new MinigameSpyglass()); }},
    {"MinigameJadeCoin", [] { return static_cast<Minigame*>(new MinigameJadeCoin()); }},
    {"MinigameJournal", [] { return static_cast<Minigame*>(new MinigameJournal()); }},
    {"MinigameChest", [] { return static_cast<Minigame*>(new MinigameChest()); }},
    {"MinigameGears", [] { return static_cast<Minigame*>(new MinigameGears()); }},
    {"MinigameJar", [] { return static_cast<Minigame*>(new MinigameJar()); }},
    {"MinigameMahjong", [] { return static_cast<Minigame*>(new MinigameMahjong()); }},
    {"MinigameTangram", [] { return static_cast<Minigame*>(new MinigameTangram()); }},
    {"MinigameAlchemy", [] { return static_cast<Minigame*>(new MinigameAlchemy()); }},
    {"MinigameBomb", [] { return static_cast<Minigame*>(new MinigameBomb()); }},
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

    // Kept alive while the name is registered (until the next input).
    static std::string location;
    location = description->GetString("locationsource", str()).c_str();
    TMemoryFile::AddFile(TFile::mResourceMap, str("fuzz/location.lua"), location.empty() ? nullptr : location.data(),
                         static_cast<unsigned int>(location.size()));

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

    // The journal is a book first: opened, its pages turned, closed beside
    // the book (no renderer here: the snapshot fails and is retried).
    if (minigame->IsKindOf(MinigameJournal::ClassId())) {
        auto* journal = static_cast<MinigameJournal*>(minigame.get());
        journal->StartDialog({}, {}, {str("<b>entry</b>"), str("%1%")}, 3725999);
        for (int i = 0; i < 30; ++i) {
            Ticks(1);
            journal->OnTaskAnimate();
            if (i == 10)
                journal->PageLeft();
            if (i == 20)
                journal->PageRight();
        }
        journal->OnMouseDown(TPoint{1, 1});
        journal->CreateTextures();
        for (int i = 0; i < 40; ++i) {
            Ticks(1);
            journal->OnTaskAnimate();
        }
    }

    minigame->StartMinigame();
    for (int i = 0; i < 40; ++i) {
        Ticks(1);
        minigame->OnTaskAnimate();
        if (i % 7 == 3)
            minigame->OnMouseDown(TPoint{(i * 37) % 800, (i * 53) % 600});
    }
    // The fuzz's pieces have no pictures a click could hit: drop the loose
    // ones straight onto a few points, as a click would once one is carried.
    if (auto* puzzle = dynamic_cast<MinigameJigsaw*>(minigame.get())) {
        for (int i = 0; i < 4 && !puzzle->m_broken && puzzle->m_state == kMinigamePlaying; ++i) {
            MinigameJigsawPiece* loose = nullptr;
            for (auto const& piece : puzzle->m_pieces)
                if (!piece->m_inSlot)
                    loose = piece.get();
            if (!loose || puzzle->m_slideState != 1)
                break;
            puzzle->m_heldPiece = loose;
            puzzle->m_originSlot = nullptr;
            loose->PickedUp();
            TPoint const point{(i * 151) % 800, (i * 97) % 600};
            puzzle->OnMouseMove(point);
            puzzle->TileClick(point);
            Ticks(20);
            puzzle->OnTaskAnimate();
        }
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
