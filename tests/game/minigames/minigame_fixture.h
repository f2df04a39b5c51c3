// The minigame base's fixture: a concrete test minigame ("MinigameProbe")
// that records its virtual calls, flat-coloured art for every image the
// base draws, a description made from named parts (any of which a test may
// change or leave out), a dialog hook that records what it is asked to show
// and closes it on demand, and the HUD fixture's hand-driven ticks and
// offscreen frames.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/core/settings.h"
#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigametutorial.h"
#include "game/playerdata.h"
#include "tests/game/minigames/modal_fixture.h"

namespace minigametest {
class MinigameProbe : public Minigame {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "MinigameProbe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || Minigame::IsKindOf(id); }

    void StartMinigame() override
    {
        m_calls.push_back("StartMinigame");
        Minigame::StartMinigame();
    }
    void FinishMinigame() override
    {
        m_calls.push_back("FinishMinigame");
        Minigame::FinishMinigame();
    }
    void ShowSkipTutorial() override
    {
        m_calls.push_back("ShowSkipTutorial");
        Minigame::ShowSkipTutorial();
    }
    void StartFinale(bool skipped) override
    {
        m_calls.push_back(skipped ? "StartFinale(skipped)" : "StartFinale");
        Minigame::StartFinale(skipped);
    }
    void ShowHelp() override
    {
        m_calls.push_back("ShowHelp");
        Minigame::ShowHelp();
    }
    void FinaleComplete() override
    {
        m_calls.push_back("FinaleComplete");
        Minigame::FinaleComplete();
    }
    void DialogComplete(TM_Transform* t) override
    {
        m_calls.push_back("DialogComplete");
        Minigame::DialogComplete(t);
    }

    std::vector<std::string> m_calls;
};

// The play screen's side, recorded: every dialog asked for, and the
// callback to close the latest with.
struct RecordingHook {
    MinigameDialogCallback record{this, &RecordingHook::Show};
    std::vector<std::string> shown;
    Callback* done = nullptr;

    static void Show(void* context, str const& name, Callback* done)
    {
        auto* self = static_cast<RecordingHook*>(context);
        self->shown.push_back(name.c_str());
        self->done = done;
    }
    // Closes the dialog shown last; false when none is open.
    bool Close()
    {
        Callback* d = done;
        done = nullptr;
        if (!d)
            return false;
        d->Call(nullptr);
        return true;
    }
};

// Colours of the art (0xAARRGGBB).
constexpr unsigned int kScrimColour = 0xff202020;
constexpr unsigned int kWindowColour = 0xff3050a0;
constexpr unsigned int kButtonColour = 0xffc02020;
constexpr unsigned int kFrameColour = 0xff20c020;
constexpr unsigned int kFillColour = 0xffe0e020;
constexpr unsigned int kDialogColour = 0xff2020e0;

// The probe's art in the assets folder (flat colours; the staged sans font).
inline void WriteProbeArt(std::filesystem::path const& assets)
{
    locationtest::WriteFlatPng(assets, "mg/scrim.png", kScrimColour, 8, 8);
    locationtest::WriteFlatPng(assets, "mg/window.png", kWindowColour, 200, 100);
    locationtest::WriteFlatPng(assets, "mg/button.png", kButtonColour, 40, 20);
    locationtest::WriteFlatPng(assets, "mg/frameleft.png", kFrameColour, 4, 10);
    locationtest::WriteFlatPng(assets, "mg/framecenter.png", kFrameColour, 1, 10);
    locationtest::WriteFlatPng(assets, "mg/frameright.png", kFrameColour, 6, 10);
    locationtest::WriteFlatPng(assets, "mg/fillleft.png", kFillColour, 3, 4);
    locationtest::WriteFlatPng(assets, "mg/fillcenter.png", kFillColour, 1, 4);
    locationtest::WriteFlatPng(assets, "mg/fillright.png", kFillColour, 5, 4);
    locationtest::WriteFlatPng(assets, "mg/dialog.png", kDialogColour, 101, 51);
}

// The probe's description from named parts; a test changes a part or
// empties it to leave it out.
struct ProbeParts {
    std::map<std::string, std::string> parts = {
        {"modifiers", "modifiers = { scrimfadetime = 100, scrimfademax = 0.5, windowfadetime = 200, "
                      "buttonmovedelay = 50, buttonmovedistance = 30, buttonmovetime = 100, "
                      "dialogxoffset = 7, dialogyoffset = -3 }"},
        {"scrim", "scrim = 'mg/scrim.png'"},
        {"windowsprite", "windowsprite = { sprite = 'mg/window.png', xcenter = 100, ycenter = 50 }"},
        {"hintpenalty", "hintpenalty = { timepenalty = 60000, timefloat = 500, "
                        "font = { 'fonts/sans.mvec', 16, { 1, 1, 1, 1 } }, text = 'penalty' }"},
        {"finale", "finale = { particlescript = 'gActive = 0', particlelength = 300, timefinaletext = 200 }"},
        {"completionbonus", "completionbonus = { font = { 'fonts/sans.mvec', 16, { 1, 1, 1, 1 } }, "
                            "text = 'bonus', w = 200, h = 40 }"},
        {"skipbar", "skipbar = { barx = 20, bary = 30, barwidth = 50, timetofillmin = 1000, "
                    "timetofillinc = 500, timebarfade = 100, frameleft = 'mg/frameleft.png', "
                    "framecenter = 'mg/framecenter.png', frameright = 'mg/frameright.png', "
                    "fillleft = 'mg/fillleft.png', fillcenter = 'mg/fillcenter.png', "
                    "fillright = 'mg/fillright.png', barfilly = 3 }"},
        {"flags", "fadeoncomplete = true, dialogintro = 'intro', dialogcomplete = 'complete', "
                  "cursordefault = 'default', cursorpickup = 'pickup', cursorrollover = 'rollover'"},
        {"help", Button("help", 600, 540)},
        {"exit", Button("exit", 660, 540)},
        {"menu", Button("menu", 720, 540)},
        {"tutorial", Overlay("tutorial", "Help text.")},
        {"tutorialskip", Overlay("tutorialskip", "Skip tutorial.")},
    };

    static std::string Button(char const* name, int x, int y)
    {
        return std::string("Button{ name = '") + name + "', x = " + std::to_string(x) + ", y = " +
               std::to_string(y) + ", w = 40, h = 20, graphics = { 'mg/button.png' } }";
    }
    static std::string Overlay(char const* name, char const* text, int fadetime = 100)
    {
        return std::string("MinigameTutorial{ name = '") + name + "', x = 0, y = 0, w = 800, h = 600, " +
               "dialog = 'mg/dialog.png', dialogx = 400, dialogy = 300, tutorialtext = '" + text +
               "', fadetime = " + std::to_string(fadetime) +
               ", bounds = { x = 0, y = 0, w = 100, h = 50 }, font = { 'fonts/sans.mvec', 12, { 1, 1, 1, 1 } } }";
    }

    // The description: the probe named `name` with every part.
    std::string Description(char const* name = "probe") const
    {
        std::string text = std::string("MakeDialog{ MinigameProbe{ name = '") + name + "', x = 0, y = 0, w = 800, h = 600";
        for (auto const& [key, part] : parts)
            if (!part.empty())
                text += ",\n  " + part;
        return text + " } }\n";
    }
};

class MinigameTest : public minigametest::ModalTest, public ProbeParts {
protected:
    MinigameTest()
    {
        WriteMainLoop("");
        WriteProbeArt(root / "assets");
        CopyStaged("fonts/sans.mvec");
    }

    // Builds the probe in a modal of its own; null when none was made.
    MinigameProbe* Build(char const* name = "probe")
    {
        Manager()->AddWindowType(str("MinigameProbe"), MinigameProbe::ClassId());
        Manager()->AddWindowType(str("MinigameTutorial"), MinigameTutorial::ClassId());
        Manager()->AddWindowType(str("Button"), QFButton::ClassId());
        if (!modal) {
            modal = PushModal("minigametest");
            modal->SetWindowSize(800, 600);
        }
        Lua(Description(name).c_str());
        TWindow* found = modal->GetChildWindow(str(name), -1);
        return found && found->IsKindOf(MinigameProbe::ClassId()) ? static_cast<MinigameProbe*>(found) : nullptr;
    }

    // The probe built and started in a profile that has seen the skip
    // tutorial, once it plays; null when it does not get there.
    MinigameProbe* BuildAndPlay()
    {
        FreshProfile(true);
        MinigameProbe* m = Build();
        if (!m)
            return nullptr;
        m->StartMinigame();
        return FramesUntil(m, [&] { return m->m_state == kMinigamePlaying; }) ? m : nullptr;
    }

    // Ticks with the probe's own per-tick work (the framework's task order:
    // the transform manager, then the windows).
    static void Frames(TWindow* window, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            Tick();
            Animate(window);
        }
    }
    // The window and its subtree's per-tick work.
    static void Animate(TWindow* window)
    {
        window->OnTaskAnimate();
        for (TWindow* child : window->GetChildren())
            Animate(child);
    }
    template <class P>
    static bool FramesUntil(TWindow* window, P const& done, int limit = 400)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frames(window);
        return done();
    }
    static void FreshProfile(bool skipTutorialSeen)
    {
        PlayerData::m_instance->m_tutorialsShown = skipTutorialSeen ? 0x80 : 0;
    }
};

}  // namespace minigametest
