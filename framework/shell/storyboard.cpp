/*
 * Shows one illustrated panel: comic cells that appear one after another, take the focus in turn
 * and end with optional captions and music. Build runs the panel script and follows its
 * cellprogression chain from "initial" through each "nextcell", checking every cell's table and
 * making one StoryboardCell per name. OnTaskAnimate then drives the phases. An opening caption's
 * fade completes through CallbackTextComplete, which moves to kAppearing, where the cells show at
 * timed intervals. In kProgression each cell holds the focus until it is finished or normal and
 * the cell-end delay runs out. The end is a closing caption or, in kEnding, a timed
 * ContinueForward. A mouse click skips the focused cell, and Draw layers the cells, the scrim and
 * the captions over a black page quad.
 */
#include "framework/shell/storyboard.h"

#include <climits>
#include <set>
#include <string>

#include "framework/audio/playlist.h"
#include "framework/core/descriptioncheck.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/windowmanager.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/screens/screenutils.h"
#include "framework/shell/storyboardcell.h"
#include "framework/shell/storyboardlayout.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/textobject.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/message.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// Index meaning "no cell": any check of the form m_current < m_cells.size() treats it as out of
// range, so clicks, focus and the progression all stop.
constexpr size_t kNoCell = SIZE_MAX;

constexpr float kPageWidth = kStoryboardPageWidth;
constexpr float kPageHeight = kStoryboardPageHeight;

// Logs the message with this file and the given line, then returns false so callers can write
// "return Fail(...)".
bool Fail(char const* message, int line)
{
    LogError(message, str(__FILE__), line, true);
    return false;
}

using K = TKeyKind;
// Key lists that nbCheckDescription reads descriptions against: name, type, a flag set on keys
// such as panel, cellinfo and bounds that the panel cannot do without, help text and, for tables,
// the name of the list they are read against.
nbDescriptionSchemaRegistrar const s_storyboardKeys({
    "Storyboard", "GameWindow", "An illustrated story panel: comic cells shown one after another.",
    {{"panelnumber", K::String, false,
      "the panel: scripts/illustrated_panels/<panelnumber>.lua (letters, digits, _; default 1)"},
     {"panel", K::Table, true, "the panel's timings", "Storyboard.panel"},
     {"playlist", K::Table, false, "the panel's music", "Storyboard.playlist"},
     {"cellinfo", K::Table, true, "settings shared by every cell", "Storyboard.cellinfo"},
     {"playlistvolume", K::Number, false, "music level during the panel, 0 to 1"},
     {"playlistfadetime", K::Number, false, "duration of the music level ramps, ms"},
     {"collisionbuffer", K::Number, false, "margin kept between rearranged cells, pixels"},
     {"timecellscrimfade", K::Number, false, "duration of the closing darkening, ms"},
     {"text", K::Table, false, "the opening and closing captions", "Storyboard.text"}}});
nbDescriptionSchemaRegistrar const s_panelKeys({
    "Storyboard.panel", nullptr, "The timings of a story panel.",
    {{"introtime", K::Number, false, "wait after the last cell's first appearance, ms"},
     {"introdelay", K::Number, false, "interval between the cells' first appearances, ms"},
     {"cellenddelay", K::Number, false, "pause after a cell has finished before the next takes the focus, ms"},
     {"enddelay", K::Number, false, "wait at the end before continuing without a closing caption, ms; 0 never"}}});
nbDescriptionSchemaRegistrar const s_playlistKeys({
    "Storyboard.playlist", nullptr, "The music of a story panel.",
    {{"playlisttrack", K::String, false, "the track, a name of the sound list"},
     {"timefadeout", K::Number, false, "fade-out time, ms"},
     {"timecrossfade", K::Number, false, "crossfade between tracks, ms"},
     {"groupid", K::Table, false, "the volume groups the music plays in"}}});
nbDescriptionSchemaRegistrar const s_cellInfoKeys({
    "Storyboard.cellinfo", nullptr, "Settings every cell of a story panel shares.",
    {{"scaleactive", K::Number, false, "scale of the cell with the focus"},
     {"scaleintro", K::Number, false, "scale an intro starts from"},
     {"timeminimum", K::Number, false, "least talking time of a cell without bubbles, ms"},
     {"timebubbleenddelay", K::Number, false, "pause after a voice before the next bubble, ms"},
     {"timeintro", K::Number, false, "duration of the intros, ms"},
     {"timecolorfade", K::Number, false, "duration of the grey-to-colour change and of moves, ms"},
     {"timeswitch", K::Number, false, "duration of the crossfades between cells, ms"},
     {"speechinfo", K::Table, true, "settings of every speech bubble", "Storyboard.speechinfo"},
     {"skiptext", K::Table, false, "the skip text and its box; none: cells cannot be skipped",
      "Storyboard.skiptext"},
     {"groupid", K::Number, false, "volume group of the cells' sound effects; 0 keeps their own"}}});
nbDescriptionSchemaRegistrar const s_speechInfoKeys({
    "Storyboard.speechinfo", nullptr, "Settings every speech bubble of a panel shares.",
    {{"timeanimate", K::Number, false, "duration of a bubble's fades, ms"},
     {"alphaintro", K::Number, false, "alpha a bubble fades in to, 0 to 1"},
     {"alphaoutro", K::Number, false, "alpha a bubble fades out to, 0 to 1"},
     {"groupid", K::Number, false, "volume group of every voice; 0 keeps each voice's own"},
     {"font", K::Table, true, "font name, line height in pixels, colour {r, g, b, a}"}}});
nbDescriptionSchemaRegistrar const s_skipKeys({
    "Storyboard.skiptext", nullptr, "The text that skips a cell, in a black box at its bottom-right corner.",
    {{"font", K::Table, true, "font name, line height in pixels, colour {r, g, b, a}"},
     {"w", K::Number, false, "width of the text box, pixels"},
     {"h", K::Number, false, "height of the text box, pixels"},
     {"text", K::String, false, "the text"},
     {"offset", K::Number, false, "margin around the text, pixels"},
     {"color", K::Table, false, "text colour {r, g, b, a} with the mouse outside the box"},
     {"hilight", K::Table, false, "text colour {r, g, b, a} with the mouse over the box"}}});
// The "{}" entry stands for keys made at run time from tablestring and the panel number, one
// caption table per panel.
nbDescriptionSchemaRegistrar const s_textKeys({
    "Storyboard.text", nullptr,
    "The captions: info, the caption text's look, and one caption table per panel under the key tablestring "
    "makes with the panel number.",
    {{"info", K::Table, true, "fade time and caption key", "Storyboard.textinfo"},
     {"text", K::Table, true, "the caption's text object description"},
     {"{}", K::Table, false, "one panel's captions, under the key tablestring makes", "Storyboard.captions"}}});
nbDescriptionSchemaRegistrar const s_textInfoKeys({
    "Storyboard.textinfo", nullptr, "How the captions fade and where they are found.",
    {{"fadetime", K::Number, false, "duration of each caption's fade, ms"},
     {"tablestring", K::String, false, "key of a panel's caption table: one %s for the panel number"}}});
nbDescriptionSchemaRegistrar const s_captionKeys({
    "Storyboard.captions", nullptr, "One panel's captions.",
    {{"starttext", K::String, false, "the opening caption; empty: none"},
     {"endtext", K::String, false, "the closing caption; empty: none"}}});
// The progression is a chain, not a list: each entry's nextcell names the following cell, and
// Build reads it starting from initial.
nbDescriptionSchemaRegistrar const s_progressionKeys({
    "Storyboard.progression", nullptr,
    "A panel script's cellprogression: initial names the first cell, one entry per cell name.",
    {{"initial", K::String, true, "the first cell's name"}}});
nbDescriptionSchemaRegistrar const s_entryKeys({
    "Storyboard.progressionentry", nullptr, "A cell's place in the progression.",
    {{"nextcell", K::String, false, "the next cell's name; empty: the last cell"},
     {"crossfade", K::Boolean, false, "the cell crossfades into the next one"}}});
nbDescriptionSchemaRegistrar const s_cellKeys({
    "Storyboard.cell", nullptr, "A cell of a panel script: a global table named after the cell.",
    {{"name", K::String, false, "the cell's name"},
     {"alwaysontop", K::Boolean, false, "drawn after the other cells"},
     {"ignorescaleeffects", K::Boolean, false, "makes room for the cell with the focus even when gone"},
     {"bounds", K::Table, true, "the cell rectangle {x, y, w, h}, pixels"},
     {"location", K::Table, true, "offset {x, y} of the cell on the page, pixels"},
     {"greyscale", K::String, false, "the grey picture's image"},
     {"colorlayers", K::Table, true, "order: layer names; one animated bitmap per name", "Storyboard.layers"},
     {"speechbubbles", K::Table, true, "order: bubble names; one bubble per name", "Storyboard.bubbles"},
     {"sounds", K::Table, false, "sound effect descriptions played while the cell is in colour"}}});
nbDescriptionSchemaRegistrar const s_layersKeys({
    "Storyboard.layers", nullptr, "A cell's colour layers: the order and one table per name.",
    {{"order", K::Table, true, "the layer names, drawn in this order"},
     {"{}", K::Table, false, "a layer, under its name", "Storyboard.layer"}}});
nbDescriptionSchemaRegistrar const s_layerKeys({
    "Storyboard.layer", "AnimatedBitmap", "A colour layer: an animated bitmap clipped to its cell.",
    {{"move", K::Table, false, "a move action; layers that move or turn are animated as a group"},
     {"rotate", K::Table, false, "a rotation action"}}});
nbDescriptionSchemaRegistrar const s_bubblesKeys({
    "Storyboard.bubbles", nullptr, "A cell's speech bubbles: the order and one table per name.",
    {{"order", K::Table, true, "the bubble names, spoken in this order"},
     {"{}", K::Table, false, "a bubble, under its name", "Storyboard.bubble"}}});
nbDescriptionSchemaRegistrar const s_bubbleKeys({
    "Storyboard.bubble", nullptr, "A speech bubble: text, an optional image and a voice.",
    {{"bounds", K::Table, true, "the text rectangle {x, y, w, h}, pixels"},
     {"sound", K::String, true, "the voice, a name of the sound list (options after ?)"},
     {"image", K::String, false, "the bubble image"},
     {"x", K::Number, false, "image position, pixels"},
     {"y", K::Number, false, "image position, pixels"},
     {"xcenter", K::Number, false, "the image point standing at x, pixels"},
     {"ycenter", K::Number, false, "the image point standing at y, pixels"},
     {"text", K::String, false, "string-table id of the text"}}});

}  // namespace

// Factory handed to the window-class registry so the framework can make a Storyboard by name.
TWindow* StoryboardDynamicCreate() { return new Storyboard(); }

intptr_t Storyboard::ClassId()
{
    // The function-local static registers the class on the first call only; every later call
    // returns the same id.
    static intptr_t const id = nbRegisterWindowClass("Storyboard", &StoryboardDynamicCreate);
    return id;
}

Storyboard::Storyboard()
{
    // Four corners covering the whole page, each opaque black. The quad serves as the page
    // background and, with its alpha changed, as the scrim.
    float const corners[4][2] = {{0, 0}, {kPageWidth, 0}, {kPageWidth, kPageHeight}, {0, kPageHeight}};
    for (int i = 0; i < 4; ++i) {
        m_quad[i] = TTransformedLitVert{};
        m_quad[i].x = corners[i][0];
        m_quad[i].y = corners[i][1];
        m_quad[i].rhw = 0.5f;
        m_quad[i].color = TColor32(0, 0, 0, 255);
    }
    // Registration needs the window script. When there is none yet it does nothing, and
    // OnTaskAnimate calls it again while m_luaPending is set.
    InitLuaFunctions();
}

Storyboard::~Storyboard() = default;

// Returns -1 for kNoCell or any index past the end, so the layout gets "no focus" as an int.
int Storyboard::GetCurrentIndex() const { return m_current < m_cells.size() ? static_cast<int>(m_current) : -1; }

void Storyboard::InitLuaFunctions()
{
    TScript* script = nbWindowScript();
    if (!script)
        return;
    lua_State* L = script->GetState();
    // Each binding routes a Lua global of that name to a member function of this instance.
    m_bindings.Register(L, "StoryboardButtonPress", this, &Storyboard::StoryboardButtonPress);
    m_bindings.Register(L, "PausePanel", this, &Storyboard::PausePanel);
    m_bindings.Register(L, "ResumePanel", this, &Storyboard::ResumePanel);
}

// --- Building ---

void Storyboard::PostChildrenInit(TWindowStyle& style)
{
    // When Build fails it has already logged the reason. The caption and the base initialisation
    // are then skipped.
    if (!Build(style))
        return;
    ShowIntroText();
    GameWindow::PostChildrenInit(style);
}

bool Storyboard::Build(TWindowStyle& style)
{
    // The panel number picks the script; for example "3" gives scripts/illustrated_panels/3.lua,
    // and a missing key gives 1.
    str const panelNumber = style.GetString(str("panelnumber"), str("1"));
    str const path = str::getFormatted("scripts/illustrated_panels/%s.lua", panelNumber.c_str());
    struct {
        nbHeldTable panel, playlist, cellinfo, text;
    } t;
    t.panel = nbStyleTable(style, "panel");
    t.playlist = nbStyleTable(style, "playlist");

    // The panel number becomes a path: it must stay in the panel folder.
    if (!nbIsPlainName(panelNumber))
        return Fail(path.c_str(), __LINE__);
    // A separate script state just for the panel script; the cell tables and cellprogression are
    // read from its globals.
    TScript script(nullptr);
    if (!script.RunScript(path))
        return Fail(path.c_str(), __LINE__);
    // The panel script's tables die before its state.
    nbHeldTable progression;

    // panel was fetched before the script ran but is only checked here. cellinfo is fetched and
    // checked in one step, and both are required.
    if (!t.panel)
        return Fail("panelModTable", __LINE__);
    if (!(t.cellinfo = nbStyleTable(style, "cellinfo")))
        return Fail("cellInfoTable", __LINE__);

    // Panel timings in milliseconds; a missing key reads as 0.
    m_introTime = LuaBind::ToUnsigned(t.panel->GetNumber("introtime", 0));
    m_introDelay = LuaBind::ToUnsigned(t.panel->GetNumber("introdelay", 0));
    m_cellEndDelay = LuaBind::ToUnsigned(t.panel->GetNumber("cellenddelay", 0));
    m_endDelay = LuaBind::ToUnsigned(t.panel->GetNumber("enddelay", 0));
    m_playlistVolume = static_cast<float>(style.GetNumber(str("playlistvolume"), 0));
    m_playlistFadeTime = LuaBind::ToInt(style.GetNumber(str("playlistfadetime"), 0));
    m_collisionBuffer = LuaBind::ToInt(style.GetNumber(str("collisionbuffer"), 0));
    m_cellScrimFadeTime = LuaBind::ToUnsigned(style.GetNumber(str("timecellscrimfade"), 0));

    // The captions and the scrim start invisible; their transforms fade them in later.
    m_outroTextSpec.mAlpha = 0.0f;
    m_scrimSpec.mAlpha = 0.0f;
    m_introTextSpec.mAlpha = 0.0f;

    if (!(progression = script.GetGlobalTable(str("cellprogression"))))
        return Fail("cellProgressionTable", __LINE__);

    // A chain that comes back to a name would never end; a name without its
    // tables, or no cell at all, leaves nothing to show.
    std::set<std::string> seen;
    // Walks the chain. For example, initial "a", a.nextcell "b" and b.nextcell "" give cells [a,
    // b], while b.nextcell "a" stops at the repeated name.
    str name = progression->GetString("initial", str());
    while (name.length()) {
        // insert reports false in .second when the name is already in the set, which means the
        // chain has looped.
        if (!seen.insert(name.c_str()).second) {
            str const message = str::getFormatted("Storyboard cell '%s' comes back in cellprogression", name.c_str());
            return Fail(message.c_str(), __LINE__);
        }
        nbHeldTable entry, description;
        if (!(entry = progression->GetTable(name.c_str()))) {
            str const message = str::getFormatted("No cellprogression entry for storyboard cell '%s'", name.c_str());
            return Fail(message.c_str(), __LINE__);
        }
        if (!(description = script.GetGlobalTable(name))) {
            str const message = str::getFormatted("No table for storyboard cell '%s'", name.c_str());
            return Fail(message.c_str(), __LINE__);
        }
        // The cell's table read against its key list: every problem reported
        // with the panel script, the cell and the key; one the cell cannot be
        // built without ends the panel by that same text.
        str blocking;
        // Every problem is logged without stopping. Only the first blocking one is kept, and it
        // ends the build after the check.
        nbCheckDescription(*static_cast<TLuaTable*>(description), "Storyboard.cell", path.c_str(), name.c_str(),
                           [&](TDescriptionProblem const& problem) {
                               LogError(problem.text.c_str(), str(__FILE__), __LINE__, false);
                               if (problem.blocking && !blocking.length())
                                   blocking = problem.text;
                           });
        if (blocking.length())
            return Fail((blocking + ": the panel cannot be shown").c_str(), __LINE__);
        // Cells are pushed in chain order, so a cell's index in m_cells is its place in the
        // progression. Each cell gets its own table, the shared cellinfo and its progression
        // entry.
        m_cells.push_back(std::make_shared<StoryboardCell>(description, t.cellinfo, entry));
        name = entry->GetString("nextcell", str());
    }
    if (m_cells.empty())
        return Fail("No storyboard cell in cellprogression", __LINE__);

    // A cell after a crossfade cell shows only when its predecessor hands
    // over to it. The last run of crossfades cannot be skipped.
    for (size_t i = 1; i < m_cells.size(); ++i)
        if (m_cells[i - 1]->m_crossfade)
            m_cells[i]->m_state = StoryboardCell::kGone;
    // Hides the skip box of the last cell and of every crossfade cell directly before it. For five
    // cells where cells 2 and 3 crossfade, cells 4, 3 and 2 lose their boxes, and cell 1 stops the
    // loop.
    size_t last = m_cells.size() - 1;
    m_cells[last]->HideSkipBox();
    while (last > 0 && m_cells[last - 1]->m_crossfade)
        m_cells[--last]->HideSkipBox();

    m_current = 0;
    if (WindowManager::m_instance)
        WindowManager::m_instance->m_texturesLost = true;

    // The music starts at silence and ramps to playlistvolume over playlistfadetime. At the end of
    // the panel it ramps back to 1.
    if (t.playlist) {
        m_playlist = std::make_shared<Playlist>(t.playlist);
        m_playlist->AddTrack(t.playlist->GetString("playlisttrack", str()));
        m_playlist->Fade(0.0f, m_playlistVolume, LuaBind::ToUnsigned(m_playlistFadeTime));
    }
    // Captions are optional, but a text table without its info or text table fails the whole
    // build.
    if ((t.text = nbStyleTable(style, "text")) && !BuildCaptions(t.text, panelNumber))
        return false;
    return true;
}

bool Storyboard::BuildCaptions(TLuaTable* text, str const& panel)
{
    nbHeldTable info, description, captions;
    if (!(info = text->GetTable("info")))
        return Fail("Cannot find info table for text in Storyboard!", __LINE__);
    m_textFadeTime = LuaBind::ToUnsigned(info->GetNumber("fadetime", 0));
    if (!(description = text->GetTable("text")))
        return Fail("Cannot find text table for text in Storyboard!", __LINE__);
    // The key's format comes from data: one %s and nothing else. An empty
    // one names no captions.
    str const format = info->GetString("tablestring", str());
    str key;
    // An empty format, or one nbFormatNamedKey rejects, means no captions rather than an error.
    // For example, "panel_%s" with panel "3" gives the key "panel_3".
    if (!format.length() || !nbFormatNamedKey(format, panel, "Storyboard caption key", &key))
        return true;
    // A panel without its own caption table simply has no captions.
    if (!(captions = text->GetTable(key.c_str())))
        return true;
    str const start = captions->GetString("starttext", str());
    if (start.length()) {
        // Each caption gets its own TextObject made from the same shared description.
        m_introText = TextObject::Create(description);
        m_introText->SetText(start);
    }
    str const end = captions->GetString("endtext", str());
    if (end.length()) {
        m_outroText = TextObject::Create(description);
        m_outroText->SetText(end);
    }
    return true;
}

// --- Captions ---

bool Storyboard::ShowIntroText()
{
    // Returns false when there is no opening caption, so the caller can take another path.
    if (!m_introText)
        return false;
    // Fades the caption's alpha from 0 to 1 over the text fade time. On completion
    // CallbackTextComplete runs with this window as its context.
    nbRunSet(m_introTextTransform, {new TM_Alpha(m_textFadeTime, 0.0f, 1.0f, 0, TM_Instruction::ms_none, true)},
             &CallbackTextComplete, this);
    m_phase = kOpeningCaption;
    return true;
}

bool Storyboard::ShowOutroText()
{
    if (!m_outroText)
        return false;
    nbRunSet(m_outroTextTransform, {new TM_Alpha(m_textFadeTime, 0.0f, 1.0f, 0, TM_Instruction::ms_none, true)},
             &CallbackTextComplete, this);
    m_phase = kClosingCaption;
    // The closing caption also starts the scrim's transform over the cells.
    FadeInCellScrim();
    return true;
}

void Storyboard::FadeInCellScrim()
{
    nbRunSet(m_scrimTransform,
             {new TM_Alpha(m_cellScrimFadeTime, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true)});
}

// One callback serves both captions. After the opening caption the cells start appearing; after
// the closing one control goes to the game script.
void Storyboard::CallbackTextComplete(void* context, TM_Transform*)
{
    auto* storyboard = static_cast<Storyboard*>(context);
    if (storyboard->m_phase == kOpeningCaption)
        storyboard->m_phase = kAppearing;
    else
        storyboard->ContinueForward();
}

void Storyboard::ContinueForward()
{
    // The copy of m_life expires if the script destroys this screen during the call, so no member
    // is touched afterwards.
    std::weak_ptr<char> const alive = m_life;
    if (TScript* script = nbWindowScript())
        script->DoLuaString(str("ContinueForward();"), -1, 0);
    // The game script may have closed the screen.
    if (alive.expired())
        return;
    // Dropping the focus stops kEnding from calling ContinueForward again and makes clicks fall
    // through.
    m_current = kNoCell;
}

// --- Script calls ---

void Storyboard::StoryboardButtonPress(str command)
{
    // Ignored unless the window is active. The music fades along with the window, and the command
    // goes to the base fade-out.
    if (GetState() != kActive)
        return;
    if (m_playlist)
        m_playlist->FadeOut();
    GameWindow::FadeOut(command);
}

void Storyboard::SetPanelPaused(bool paused)
{
    // While m_panelPaused is set, OnTaskAnimate skips the panel logic and a background message is
    // not acted on.
    m_panelPaused = paused;
    for (auto const& cell : m_cells) {
        if (paused)
            cell->Pause();
        else
            cell->Resume();
    }
    if (m_playlist) {
        if (paused)
            m_playlist->Pause();
        else
            m_playlist->Resume();
    }
    // The scrim and caption fades pause with the cells and the music, so they stay in step on
    // resume.
    nbPauseTransforms(paused, {&m_scrimTransform, &m_introTextTransform, &m_outroTextTransform});
}

void Storyboard::PausePanel() { SetPanelPaused(true); }
void Storyboard::ResumePanel() { SetPanelPaused(false); }

void Storyboard::OnCommand()
{
    // Drops the music and the cells. After this, OnTaskAnimate does only the base work and Draw
    // shows only the black quad and the captions.
    m_playlist.reset();
    m_cells.clear();
    m_current = kNoCell;
}

bool Storyboard::CreateTextures()
{
    // Stops at the first cell that fails and reports the failure.
    for (auto const& cell : m_cells)
        if (!cell->CreateTextures())
            return false;
    return true;
}

bool Storyboard::OnMessage(TMessage* message)
{
    // Going to the background while playing presses the "menu" child, if it is a QFButton other
    // than this window. The message counts as handled either way.
    if (message->mType == TMessage::kAppBackground && !m_panelPaused) {
        TWindow* menu = GetChildWindow(str("menu"), -1);
        if (menu && menu != this && menu->IsKindOf(QFButton::ClassId()))
            static_cast<QFButton*>(menu)->DoCommand();
        return true;
    }
    if (message->mType == TMessage::kAppForeground && m_panelPaused) {
        // The framework has just resumed every animation and sound.
        PausePanel();
        // With the panel paused again, this call goes straight to the base class.
        OnTaskAnimate();
        return true;
    }
    return false;
}

// --- The progression ---

size_t Storyboard::NextCell(size_t from, bool skipGone) const
{
    // For example, with states [normal, gone, gone, normal], from 0 with skipGone gives 3 and
    // without it gives 1, while from 3 gives kNoCell.
    size_t next = from + 1;
    while (skipGone && next < m_cells.size() && m_cells[next]->m_state == StoryboardCell::kGone)
        ++next;
    return next < m_cells.size() ? next : kNoCell;
}

void Storyboard::AdjustCellsForScaling()
{
    // Copies each cell's layout inputs and lets nbStoryboardLayout rearrange them around the
    // focused cell. Only location and adjustPending are written back.
    std::vector<StoryboardLayoutCell> page;
    page.reserve(m_cells.size());
    for (auto const& cell : m_cells) {
        StoryboardLayoutCell entry;
        entry.home = cell->m_home;
        entry.location = cell->m_location;
        entry.centerX = cell->GetCenterX();
        entry.centerY = cell->GetCenterY();
        entry.scaleActive = cell->m_scaleActive;
        entry.gone = cell->m_state == StoryboardCell::kGone;
        entry.ignoreScaleEffects = cell->m_ignoreScaleEffects;
        entry.adjustPending = cell->m_adjustPending;
        page.push_back(entry);
    }
    nbStoryboardLayout(page, GetCurrentIndex(), m_collisionBuffer);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->m_location = page[i].location;
        m_cells[i]->m_adjustPending = page[i].adjustPending;
    }
}

bool Storyboard::OnTaskAnimate()
{
    // Nothing advances unless the window is active, the panel is not paused and there are cells.
    if (GetState() != kActive || m_panelPaused || m_cells.empty())
        return GameWindow::OnTaskAnimate();
    // Completes a Lua registration that found no script at construction time.
    if (m_luaPending) {
        InitLuaFunctions();
        m_luaPending = false;
    }
    std::weak_ptr<char> const alive = m_life;
    unsigned int const d = static_cast<unsigned int>(nbFrameDelta());

    if (m_phase == kAppearing) {
        // The countdown clamps at zero; for example, a timer of 30 and a frame of 50 gives 0.
        if (m_phaseTimer != 0) {
            m_phaseTimer = d >= m_phaseTimer ? 0 : m_phaseTimer - d;
        } else if (m_current >= m_cells.size()) {
            m_current = 0;
            m_phase = kProgression;
            m_phaseTimer = m_cellEndDelay;
        } else {
            // The first cell appears straight in colour, after a layout pass; the others appear
            // grey. Passing true to NextCell skips gone cells, which appear only through a
            // crossfade.
            if (m_current == 0) {
                AdjustCellsForScaling();
                m_cells[0]->StartColorIntro();
            } else {
                m_cells[m_current]->StartGreyIntro();
            }
            m_phaseTimer = m_introDelay;
            m_current = NextCell(m_current, true);
            // After the last appearance the wait is introtime instead of introdelay. With three
            // cells, 200 and 1000, the cells start at 0, 200 and 400 ms and the progression about
            // 1400 ms in.
            if (m_current == kNoCell)
                m_phaseTimer = m_introTime;
        }
    } else if (m_phase == kProgression) {
        // -1 matches no state, so without a focused cell this phase waits.
        int const state = m_current < m_cells.size() ? m_cells[m_current]->m_state : -1;
        // The cell-end delay counts down only once the focused cell is finished or normal; the
        // move happens on the frame that uses the delay up.
        if (state == StoryboardCell::kFinished || state == StoryboardCell::kNormal) {
            if (d < m_phaseTimer) {
                m_phaseTimer -= d;
            } else {
                m_phaseTimer = m_cellEndDelay;
                size_t const previous = m_current;
                // Gone cells are not skipped here, because a crossfade follower must take the
                // focus to fade in.
                m_current = NextCell(m_current, false);
                AdjustCellsForScaling();
                if (m_current == kNoCell) {
                    m_cells.back()->ScaleToNormal();
                    if (TScript* script = nbWindowScript())
                        script->DoLuaString(str("StoryboardComplete();"), -1, 0);
                    // The script may have closed the screen or cleared the cells, and either way
                    // nothing more may be touched.
                    if (alive.expired() || m_cells.empty())
                        return true;
                    // The last cell keeps the focus so that kEnding can watch its state.
                    m_current = m_cells.size() - 1;
                    if (m_playlist)
                        m_playlist->Fade(m_playlistVolume, 1.0f, LuaBind::ToUnsigned(m_playlistFadeTime));
                    if (!ShowOutroText())
                        m_phase = kEnding;
                } else {
                    StoryboardCell& p = *m_cells[previous];
                    StoryboardCell& c = *m_cells[m_current];
                    // A crossfade cell fades away while its follower fades in. Otherwise the
                    // previous cell scales back and the new one turns from grey to colour.
                    if (p.m_crossfade) {
                        p.FadeAway();
                        c.FadeIn();
                    } else {
                        p.ScaleToNormal();
                        c.StartGreyToColor();
                    }
                }
            }
        }
    } else if (m_phase == kEnding) {
        // Counts up to enddelay, stopping early once the last cell is finished. An enddelay of 0
        // never continues, since the timer cannot be below 0.
        if (m_current < m_cells.size() && m_cells[m_current]->m_state != StoryboardCell::kFinished &&
            m_endTimer < m_endDelay) {
            // Adds with saturation, so a huge delta pins the timer at UINT_MAX instead of
            // wrapping.
            m_endTimer = m_endTimer > UINT_MAX - d ? UINT_MAX : m_endTimer + d;
            if (m_endTimer >= m_endDelay) {
                ContinueForward();
                if (alive.expired())
                    return true;
            }
        }
    }

    for (size_t i = 0; i < m_cells.size(); ++i) {
        StoryboardCell& cell = *m_cells[i];
        // Animated are the focused cell, the first cell while the cells appear and every finished
        // cell. The others still get Update with animate false.
        bool const animate = i == m_current || (i == 0 && m_phase == kAppearing) ||
                             cell.m_state == StoryboardCell::kFinished;
        cell.Update(d, animate);
    }
    return GameWindow::OnTaskAnimate();
}

bool Storyboard::OnMouseDown(TPoint const& point)
{
    // Without a focused cell the click is not handled. A click outside the focused cell is
    // swallowed with no effect.
    if (m_current >= m_cells.size())
        return false;
    StoryboardCell& cell = *m_cells[m_current];
    if (!cell.HitTest(point))
        return true;
    // Clicking the focused cell finishes it and restarts the cell-end delay.
    cell.Finish();
    m_phaseTimer = m_cellEndDelay;
    if (cell.m_crossfade) {
        cell.FadeAway();
        // Finds the end of the crossfade run. If cells 1 and 2 crossfade and cell 1 is clicked,
        // end moves to 3, the first cell after the run; cell 3 is then shown finished and the
        // focus moves past it.
        size_t end = m_current;
        while (end + 1 < m_cells.size() && m_cells[end]->m_crossfade)
            ++end;
        StoryboardCell& last = *m_cells[end];
        last.m_state = StoryboardCell::kWaiting;
        m_current = NextCell(end, false);
        AdjustCellsForScaling();
        last.FadeInFinished();
    } else {
        // Without a crossfade the focus simply moves on, and the clicked cell scales back to
        // normal.
        size_t const left = m_current;
        m_current = NextCell(left, false);
        AdjustCellsForScaling();
        m_cells[left]->ScaleToNormal();
    }
    if (m_current < m_cells.size())
        m_cells[m_current]->StartGreyToColor();
    return true;
}

// --- Drawing ---

void Storyboard::DrawQuad()
{
    // No texture is set, so the quad draws in its vertex colour: two triangles from four corners
    // and six indices. Draw checks the renderer before calling this.
    TRenderer* renderer = TRenderer::PeekInstance();
    renderer->SetTexture(nullptr);
    renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(m_quad, 4), m_quadIndices, 6);
}

void Storyboard::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // Begin2d reports whether it opened the 2D pass, and only then is the pass closed at the end.
    bool const opened = renderer->Begin2d();
    // Non-top cells draw in one pass and post-draw in a second, so every post-draw lies over all
    // their pictures. Always-on-top cells then do both in turn, and every cell's dialogs come
    // above them.
    DrawQuad();
    for (auto const& cell : m_cells)
        if (!cell->m_alwaysOnTop)
            cell->Draw();
    for (auto const& cell : m_cells)
        if (!cell->m_alwaysOnTop)
            cell->PostDraw();
    for (auto const& cell : m_cells)
        if (cell->m_alwaysOnTop) {
            cell->Draw();
            cell->PostDraw();
        }
    for (auto const& cell : m_cells)
        cell->DrawDialogs();
    if (m_scrimSpec.mAlpha != 0.0f) {
        // The scrim alpha goes into the top byte of each vertex colour. For example, 0.5 gives
        // about 127, masked to 0 to 255. The old alpha is restored afterwards so the background
        // quad stays opaque.
        unsigned int const alpha = static_cast<unsigned int>(LuaBind::ToInt(255.0f * m_scrimSpec.mAlpha)) & 0xFFu;
        unsigned int const before = m_quad[0].color.mValue >> 24;
        for (TTransformedLitVert& v : m_quad)
            v.color.mValue = (v.color.mValue & 0x00FFFFFFu) | (alpha << 24);
        renderer->End2d();
        renderer->Begin2d();
        DrawQuad();
        for (TTransformedLitVert& v : m_quad)
            v.color.mValue = (v.color.mValue & 0x00FFFFFFu) | (before << 24);
    }
    // The captions are drawn last, over the scrim, with the alpha their transforms set.
    if (m_introText)
        m_introText->Draw(m_introTextSpec);
    if (m_outroText)
        m_outroText->Draw(m_outroTextSpec);
    if (opened)
        renderer->End2d();
}
