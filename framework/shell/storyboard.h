// Storyboard: the screen that plays one illustrated story panel between
// locations (window type "Storyboard"). A page of comic cells on black: the
// cells appear one after another, then the focus moves from cell to cell,
// each growing, turning to colour and talking before it shrinks back or
// crossfades into the next; the other cells make room for the one with the
// focus. Optional opening and closing captions fade over the page, the
// panel's music plays, and the game script hears "StoryboardComplete();"
// and "ContinueForward();". While it lives the window script can call
// StoryboardButtonPress, PausePanel and ResumePanel.
//
// The panel's cells come from "scripts/illustrated_panels/<panel>.lua", run
// in a script state of its own that is closed once the screen is built.
#pragma once

#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "framework/screens/gamewindow.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/vertex.h"
#include "nblib/script/luabind.h"

class Playlist;
class StoryboardCell;
class TextObject;

TWindow* StoryboardDynamicCreate();

class Storyboard : public GameWindow {
public:
    enum Phase { kAppearing = 0, kProgression = 1, kEnding = 2, kOpeningCaption = 3, kClosingCaption = 4 };

    Storyboard();
    ~Storyboard() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "Storyboard"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    void OnCommand() override;
    bool CreateTextures() override;

    // The window script's calls.
    void StoryboardButtonPress(str command);
    void PausePanel();
    void ResumePanel();

    void InitLuaFunctions();
    void ContinueForward();
    void FadeInCellScrim();
    bool ShowIntroText();
    bool ShowOutroText();
    // Makes room around the current cell (see nbStoryboardLayout).
    void AdjustCellsForScaling();
    static void CallbackTextComplete(void* context, TM_Transform* transform);

    // --- Read by tests ---
    bool IsPanelPaused() const { return m_panelPaused; }
    unsigned int GetPhase() const { return m_phase; }
    // The current cell's index; -1 at the end.
    int GetCurrentIndex() const;
    std::vector<std::shared_ptr<StoryboardCell>> const& GetCells() const { return m_cells; }
    Playlist* GetPlaylist() const { return m_playlist.get(); }
    TextObject* GetIntroText() const { return m_introText.get(); }
    TextObject* GetOutroText() const { return m_outroText.get(); }
    float GetScrimAlpha() const { return m_scrimSpec.mAlpha; }
    unsigned int GetEndTimer() const { return m_endTimer; }

private:
    // Builds the panel; false after a fatal report.
    bool Build(TWindowStyle& style);
    // Reads the captions; false after a fatal report.
    bool BuildCaptions(TLuaTable* text, str const& panel);
    void SetPanelPaused(bool paused);
    // The next cell after `m_current`, passing over gone cells when asked.
    size_t NextCell(size_t from, bool skipGone) const;
    void DrawQuad();

    bool m_panelPaused = false;
    bool m_luaPending = true;
    unsigned int m_phase = kAppearing;
    unsigned short m_quadIndices[6] = {0, 1, 2, 0, 2, 3};
    TTransformedLitVert m_quad[4];
    std::vector<std::shared_ptr<StoryboardCell>> m_cells;
    size_t m_current = 0;
    int m_collisionBuffer = 0;
    unsigned int m_phaseTimer = 0;
    unsigned int m_cellEndDelay = 0;
    unsigned int m_introDelay = 0;
    unsigned int m_introTime = 0;
    std::shared_ptr<Playlist> m_playlist;
    float m_playlistVolume = 0;
    int m_playlistFadeTime = 0;
    unsigned int m_endDelay = 0;
    unsigned int m_endTimer = 0;
    unsigned int m_cellScrimFadeTime = 0;
    TDrawSpec m_scrimSpec;
    TM_Transform2D m_scrimTransform{m_scrimSpec};
    unsigned int m_textFadeTime = 0;
    std::shared_ptr<TextObject> m_introText;
    TDrawSpec m_introTextSpec;
    TM_Transform2D m_introTextTransform{m_introTextSpec};
    std::shared_ptr<TextObject> m_outroText;
    TDrawSpec m_outroTextSpec;
    TM_Transform2D m_outroTextTransform{m_outroTextSpec};
    // Lives as long as the screen: a script call that closes the screen is
    // seen through a weak reference.
    std::shared_ptr<char> m_life = std::make_shared<char>();
    // The three globals: a later screen's registrations of the same names
    // are left alone when this one goes.
    TLuaBindings m_bindings;
};
