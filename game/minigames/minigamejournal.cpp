/*
 * Runs the journal window in two modes: a book that shows one location's entries, goals and time
 * played per spread, and, for locations up to seven, the torn-page puzzle inherited from
 * MinigameJigsaw. The page texts are built by free functions from a plain JournalPageInput and a
 * string lookup, so BuildJournalPage never touches the window; UpdateText gathers the live areas
 * and inventories into that input and pushes the result into the text sprites. PostChildrenInit
 * reads the style and sets m_broken on any missing piece, after which every entry point returns
 * early. Page turns chain FadeOut, UpdateText and FadeIn through transform callbacks. Closing the
 * book renders it into a snapshot texture that then flies away, retrying once and otherwise
 * closing without the flight.
 */
#include "game/minigames/minigamejournal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/mapscript.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/windowmanager.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/textobject.h"
#include "game/minigames/minigamejournalpiece.h"
#include "game/play/ewgameplayinventory.h"
#include "game/playerdata.h"
#include "nblib/base/random.h"
#include "nblib/files/file.h"
#include "nblib/files/stringtable.h"
#include "nblib/platform/platform.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// The file name every LogError call here reports.
char const* const kSourceFile = "minigamejournal";

// The puzzle exists for the first seven locations only.
constexpr int kLastPuzzleLocation = 7;
// Window centre: where the closing flight starts.
TVec2 const kScreenMiddle(400.0f, 300.0f);
// Threshold handed to the window picture's hit test in OnMouseDown: a press the test accepts stays
// on the book, any other press closes it.
constexpr int kHitThreshold = 127;
// Text flags: centred both ways in the box.
constexpr unsigned int kCentred = 5;

using TablePtr = std::unique_ptr<TLuaTable>;
using Lookup = std::function<str(str const&)>;

// Both page bodies and the page numbers pass through this.
str Bold(str const& text) { return str("<b>") + text + str("</b>"); }

// The stray closing font tag is part of the wording as authors know it.
str Coloured(JournalStrings const& s, str const& text)
{
    return str("<font color='") + s.colour + str("'>") + text + str("</font></font>");
}

// For example, 3 gives "<b>- 3 -</b>".
str PageNumber(int number) { return Bold(str::getFormatted("- %d -", number)); }

int CurrentLocation()
{
    // Without player data the journal behaves as if at location 1. This value sets the first page
    // shown, the last page reachable and whether the puzzle is built.
    return PlayerData::m_instance ? static_cast<int>(PlayerData::m_instance->GetCurrentLocation(false)) : 1;
}

// An empty name gives null rather than asking TTexture::Get, so an unset style key leaves the
// sprite without a picture.
std::shared_ptr<TTexture> Texture(str const& name) { return name.length() ? TTexture::Get(name, 0) : nullptr; }

QFButton* FindButton(TWindow* root, char const* name)
{
    TWindow* found = root->GetChildWindow(str(name), -1);
    // Null both when no child has the name and when it is not a QFButton, so the caller can report
    // either the same way.
    return found && found->IsKindOf(QFButton::ClassId()) ? static_cast<QFButton*>(found) : nullptr;
}

// The last argument marks the report fatal; every caller also sets m_broken and returns so nothing
// else is set up.
void Fatal(str const& message, int line) { LogError(message.c_str(), str(kSourceFile), line, true); }

struct Box {
    float x = 0, y = 0;
    unsigned int w = 0, h = 0;
};

// Missing keys read as 0, so {x=10, y=20, w=300} gives a box at (10,20) of width 300 and height 0.
Box ReadBox(TLuaTable const& table)
{
    return Box{static_cast<float>(table.GetNumber("x", 0)), static_cast<float>(table.GetNumber("y", 0)),
               LuaBind::ToUnsigned(table.GetNumber("w", 0)), LuaBind::ToUnsigned(table.GetNumber("h", 0))};
}

struct Font {
    str name;
    unsigned int lineHeight = 0;
    TColor colour;
};

// The font table is positional: [1] file name, [2] line height, [3] colour; missing entries give
// "", 0 and a default colour.
Font ReadFont(TLuaTable const& table)
{
    return Font{table.GetString(1.0, str("")), LuaBind::ToUnsigned(table.GetNumber(2.0, 0)),
                table.GetColor(3.0, TColor{})};
}

// A failed creation returns null; SetText and DrawSprite below accept null, so a missing text just
// never shows.
std::shared_ptr<TTextSprite> MakeText(Box const& box, Font const& font, unsigned int flags)
{
    std::shared_ptr<TTextSprite> text =
        TTextSprite::Create(box.w, box.h, flags, font.name.c_str(), font.lineHeight, font.colour, 0);
    if (text)
        text->mDrawSpec.SetPosition(box.x, box.y);
    return text;
}

void SetText(std::shared_ptr<TTextSprite> const& sprite, str const& text)
{
    if (sprite)
        sprite->SetText(text);
}

void DrawSprite(std::shared_ptr<TSprite> const& sprite, TDrawSpec const& spec)
{
    if (sprite)
        sprite->Draw(spec, -1);
}

// The string table's text; "#####" without one. Quiet: a missing id writes
// no debug line.
str TableText(str const& id, bool quiet)
{
    // Returns TStringTable::kMissing when there is no platform or table, which also ends an entry
    // list in nbJournalEntries.
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    if (!table)
        return str(TStringTable::kMissing);
    // The table's own quiet flag is restored after the lookup, so a caller that keeps the table
    // quiet stays quiet.
    bool const wasQuiet = table->mQuiet;
    table->mQuiet = wasQuiet || quiet;
    str const text = table->GetString(id);
    table->mQuiet = wasQuiet;
    return text;
}

// Saturates instead of wrapping: a value above INT_MAX becomes INT_MAX.
int ClampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

}  // namespace

// --- The page texts ---

std::vector<str> nbJournalEntries(str const& mask, int location, Lookup const& lookup)
{
    std::vector<str> entries;
    if (!mask.length() || !lookup)
        return entries;
    std::set<std::string> seen;
    for (int line = 1; line <= kJournalMaxEntries; ++line) {
        str id;
        if (!nbFormatNumberedName(mask, {location, line}, "journalentrymask", &id))
            break;
        // A mask without the line's number makes the same id every time.
        if (!seen.insert(id.c_str()).second)
            break;
        str const text = lookup(id);
        // Entries end at the first gap: a text for a later line after a missing one never shows.
        if (text == str(TStringTable::kMissing))
            break;
        entries.push_back(text);
    }
    return entries;
}

str nbJournalGoals(JournalStrings const& s, std::vector<JournalArea> const& areas,
                   std::vector<JournalInventory> const& inventories, Lookup const& lookup)
{
    // Without a lookup the id itself is shown.
    auto text = [&lookup](str const& id) { return lookup ? lookup(id) : id; };

    // One list of inventory names per area that can use any, in the areas'
    // order in the location.
    struct Entry {
        JournalArea const* area;
        std::vector<str> names;
    };
    std::vector<Entry> entries;
    // Each area collects the display names of the inventories it lists as usable, in the
    // inventories' order; an area with none is dropped and gets no goal line.
    for (JournalArea const& area : areas) {
        Entry entry{&area, {}};
        for (JournalInventory const& inventory : inventories)
            if (std::find(area.usableInventories.begin(), area.usableInventories.end(), inventory.name) !=
                area.usableInventories.end())
                entry.names.push_back(text(inventory.actualName));
        if (!entry.names.empty())
            entries.push_back(std::move(entry));
    }

    // A name two areas share is shared out: half under the earlier, the
    // rest (a single one included) under the later.
    for (std::size_t a = 0; a < entries.size(); ++a) {
        for (std::size_t b = a + 1; b < entries.size(); ++b) {
            std::vector<str>& first = entries[a].names;
            std::vector<str>& second = entries[b].names;
            std::vector<str> common;
            // Each pass moves one shared name out of both lists and restarts the scan, until none
            // is left in common.
            for (;;) {
                bool moved = false;
                for (auto i = first.begin(); i != first.end() && !moved; ++i) {
                    auto const j = std::find(second.begin(), second.end(), *i);
                    if (j == second.end())
                        continue;
                    common.push_back(*j);
                    second.erase(j);
                    first.erase(i);
                    moved = true;
                }
                if (!moved)
                    break;
            }
            // Half rounds down, so the later area gets the extra one: shared X, Y, Z puts X at the
            // end of the earlier list and Y, Z at the end of the later.
            std::size_t const half = common.size() / 2;
            first.insert(first.end(), common.begin(), common.begin() + static_cast<long>(half));
            second.insert(second.end(), common.begin() + static_cast<long>(half), common.end());
        }
    }

    str out;
    for (Entry const& entry : entries) {
        if (entry.names.empty())
            continue;
        // Personification outside 1 to 3 gives an empty beginning and pre-area text, leaving just
        // the names and the area.
        unsigned int const p = entry.area->personification;
        bool const known = p >= 1 && p <= 3;
        str const beginning = known ? s.beginning[p - 1] : str();
        str const preArea = known ? s.preArea[p - 1] : str();
        out = out + beginning + Coloured(s, entry.names.front());
        // Names X, Y, Z give X, separator, Y, last separator, Z; a single name has no separators.
        if (entry.names.size() > 1) {
            for (std::size_t i = 1; i + 1 < entry.names.size(); ++i)
                out = out + s.separator + Coloured(s, entry.names[i]);
            out = out + s.separatorLast + Coloured(s, entry.names.back());
        }
        out = out + preArea + Coloured(s, text(entry.area->actualName)) + s.postArea + str("<br>");
    }

    // std::map groups inventories by goal text, so there is one line per distinct goal, in sorted
    // order of the text.
    std::map<std::string, int> goals;
    for (JournalInventory const& inventory : inventories)
        if (inventory.goalText.length())
            ++goals[inventory.goalText.c_str()];
    for (auto const& [goal, count] : goals) {
        // The string id is the goal text plus the single or plural suffix, chosen by how many
        // inventories share it: two with goal "g" look up "g" followed by inventoryPlural.
        str const id = str(goal.c_str()) + (count == 1 ? s.inventorySingle : s.inventoryPlural);
        out = out + s.inventoryBeginning + Coloured(s, text(id)) + s.inventoryEnd + str("<br>");
    }
    return out;
}

JournalPage BuildJournalPage(JournalPageInput const& in)
{
    // Without strings every format and separator is empty.
    static JournalStrings const none;
    JournalStrings const& s = in.strings ? *in.strings : none;
    auto entriesOf = [&](int location) {
        str joined;
        for (str const& entry : nbJournalEntries(s.entryMask, location, in.lookup))
            joined = joined + entry + str("<br>");
        return Bold(joined);
    };

    JournalPage page;
    // Puzzle view: only the left body, with the entries of the page's location.
    if (in.fullPage) {
        page.leftBody = entriesOf(in.page);
    } else if (in.page != in.currentLocation) {
        page.leftBody = entriesOf(in.page);
        if (s.fullPageMask.length())
            nbFormatNumberedName(s.fullPageMask, in.page, "fullpagemask", &page.pagePicture);
        page.setRightHeader = true;
    } else {
        page.rightBody = Bold(nbJournalGoals(s, in.areas, in.inventories, in.lookup));
        str left;
        for (str const& entry : in.journalEntries)
            left = left + entry + str("<br>");
        page.leftBody = Bold(left);
        page.setRightHeader = true;
        page.rightHeader = s.rightHeader;
    }

    // Page n carries numbers 2n-1 and 2n, so page 3 shows "- 5 -" and "- 6 -"; the long long
    // product and ClampToInt keep a huge page from overflowing.
    long long const pageNumber = static_cast<long long>(in.page) * 2;
    page.leftNumber = PageNumber(ClampToInt(pageNumber - 1));
    page.rightNumber = PageNumber(ClampToInt(pageNumber));
    // Whole seconds; a negative time counts as none.
    str const time = NumberToStrTimeFormat(static_cast<unsigned int>(std::max(in.timePlayed, 0) / 1000));
    page.timeLine = time;
    // A time format that fails still leaves the bare time.
    if (s.timePlayed.length() && !nbFormatNamedKey(s.timePlayed, time, "stringtimeplayed", &page.timeLine))
        page.timeLine = time;
    return page;
}

// The field is shrunk by the piece's half size on every side so the whole piece lies inside: left
// 100, right 500 and half width 40 give an x drawn by RandRange between 140 and 460.
TVec2 nbJournalPieceHome(TRandom& random, TRect const& field, int halfWidth, int halfHeight)
{
    int const top = ClampToInt(static_cast<long long>(field.top) + halfHeight);
    int const bottom = ClampToInt(static_cast<long long>(field.bottom) - halfHeight);
    int const left = ClampToInt(static_cast<long long>(field.left) + halfWidth);
    int const right = ClampToInt(static_cast<long long>(field.right) - halfWidth);
    int const y = random.RandRange(top, bottom);
    int const x = random.RandRange(left, right);
    return TVec2(static_cast<float>(x), static_cast<float>(y));
}

// --- The window ---

TWindow* MinigameJournalDynamicCreate() { return new MinigameJournal(); }

// The class is registered on the first call only; the function-local static returns the same id
// afterwards.
intptr_t MinigameJournal::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameJournal", &MinigameJournalDynamicCreate);
    return id;
}

// Each transform takes the draw spec of a sprite created earlier in this list, so those sprites
// must stay declared ahead of their transforms. The first page is the current location.
MinigameJournal::MinigameJournal()
    : m_finishedPageSprite(TSprite::Create(0)),
      m_pagePictureSprite(TSprite::Create(0)),
      m_finishedPageTransform(m_finishedPageSprite->mDrawSpec),
      m_snapshotSprite(TSprite::Create(0)),
      m_snapshotTransform(m_snapshotSprite->mDrawSpec),
      m_page(CurrentLocation()),
      m_pageSpecTransform(m_pageSpec)
{
    // Exposes the three book actions to the window script as globals bound to this object; without
    // a window script the buttons' script calls have nothing to reach.
    if (TScript* gui = nbWindowScript()) {
        lua_State* L = gui->GetState();
        m_journalBindings.Register(L, "PageLeft", this, &MinigameJournal::PageLeft);
        m_journalBindings.Register(L, "PageRight", this, &MinigameJournal::PageRight);
        m_journalBindings.Register(L, "JournalClose", this, &MinigameJournal::JournalClose);
    }
}

// The bindings remove the three globals that still call this journal.
MinigameJournal::~MinigameJournal() = default;

// --- Set-up ---

void MinigameJournal::PostChildrenInit(TWindowStyle& style)
{
    // The base set-up runs first and may already mark the window broken.
    MinigameJigsaw::PostChildrenInit(style);
    if (m_broken)
        return;

    // Kept so StartMinigame can restore the puzzle's picture after StartDialog swaps in the open
    // book.
    m_windowTexture = m_windowSprite->mTexture;
    m_dialogTexture = Texture(style.GetString(str("dialogtexture"), str()));
    m_fadeTime = LuaBind::ToUnsigned(style.GetNumber(str("fadetime"), 0));
    m_journalDestination = TVec2(static_cast<float>(style.GetNumber(str("journaldestinationx"), 0)),
                                 static_cast<float>(style.GetNumber(str("journaldestinationy"), 0)));

    // The snapshot's centre is the window's middle, so its closing scale and move pivot there.
    m_snapshotSprite->mDrawSpec.mCenter =
        TVec2(0.5f * static_cast<float>(GetWindowWidth()), 0.5f * static_cast<float>(GetWindowHeight()));
    m_journalScale = static_cast<float>(style.GetNumber(str("journalscale"), 0));
    auto read = [&style](char const* key) { return style.GetString(str(key), str()); };
    JournalStrings& s = m_strings;
    // Three variants each of the line start and the text before the area, picked later by the
    // area's personification 1 to 3.
    for (int i = 0; i < 3; ++i)
        s.beginning[i] = read(str::getFormatted("goalentrybeginning%d", i + 1).c_str());
    s.separator = read("goalentrysep");
    s.separatorLast = read("goalentryseplast");
    for (int i = 0; i < 3; ++i)
        s.preArea[i] = read(str::getFormatted("goalentryprearea%d", i + 1).c_str());
    s.postArea = read("goalentrypostarea");
    s.inventoryBeginning = read("goalinventorybeginning");
    s.inventoryEnd = read("goalinventoryend");
    s.inventorySingle = read("goalinventorysingle");
    s.inventoryPlural = read("goalinventoryplural");
    s.colour = read("goalentrycolor");
    s.timePlayed = read("stringtimeplayed");

    // Tables are fetched in this order; the first missing one is reported, the window marked
    // broken and set-up stops, while the owning pointers free those already read. The indices
    // below follow this order.
    struct Required {
        char const* key;
        char const* message;
        TablePtr table;
    };
    Required tables[] = {
        {"lefttext", "No lefttext table in MinigameJournal", nullptr},
        {"righttext", "No righttext table in MinigameJournal", nullptr},
        {"lefttextfont", "No lefttextfont table in MinigameJournal", nullptr},
        {"righttextfont", "No righttextfont table in MinigameJournal", nullptr},
        {"pagenumberfont", "No pagenumberfont table in MinigameJournal!", nullptr},
        {"leftpagetext", "No leftpagetext table in MinigameJournal!", nullptr},
        {"rightpagetext", "No rightpagetext table in MinigameJournal!", nullptr},
        {"lefttextheader", "No lefttextheader table in MinigameJournal!", nullptr},
        {"righttextheader", "No righttextheader table in MinigameJournal!", nullptr},
        {"headerfont", "No headerfont table in MinigameJournal!", nullptr},
        {"timetext", "No timetext table for MinigameJouranl!", nullptr},
        {"pagesprite", "ERROR: No pagesprite table for MinigameJournal!", nullptr},
    };
    for (Required& r : tables) {
        r.table.reset(style.GetTable(str(r.key)));
        if (!r.table) {
            Fatal(str(r.message), __LINE__);
            m_broken = true;
            return;
        }
    }
    TLuaTable const& leftText = *tables[0].table;
    TLuaTable const& rightText = *tables[1].table;
    Font const leftFont = ReadFont(*tables[2].table);
    Font const rightFont = ReadFont(*tables[3].table);
    Font const numberFont = ReadFont(*tables[4].table);
    TLuaTable const& leftPage = *tables[5].table;
    TLuaTable const& rightPage = *tables[6].table;
    TLuaTable const& leftHeader = *tables[7].table;
    TLuaTable const& rightHeader = *tables[8].table;
    Font const headerFont = ReadFont(*tables[9].table);
    // The time table is handed to TextObject::Create as a pointer; the others are only read here.
    TLuaTable* timeText = tables[10].table.get();
    TLuaTable const& pageSprite = *tables[11].table;

    // The finished page lies exactly over the page picture, invisible.
    TDrawSpec& picture = m_pagePictureSprite->mDrawSpec;
    picture.SetPosition(static_cast<float>(pageSprite.GetNumber("x", 0)),
                        static_cast<float>(pageSprite.GetNumber("y", 0)));
    picture.mCenter = TVec2(0, 0);
    picture.mFlags |= kDrawUseCenter;
    picture.mAlpha = 0.0f;
    // The finished page copies the picture's place with alpha 0 before the picture is set back to
    // full, so it starts invisible until StartFinale fades it in.
    m_finishedPageSprite->mDrawSpec = picture;
    picture.mAlpha = 1.0f;

    // The puzzle exists only up to the last puzzle location; a failing set-up has already reported
    // and marked the window broken.
    if (CurrentLocation() <= kLastPuzzleLocation && !SetUpPuzzle(style, pageSprite))
        return;

    m_previousButton = FindButton(this, "journalprevious");
    m_nextButton = FindButton(this, "journalnext");
    m_closeButton = FindButton(this, "journalclose");
    // The book shows, hides and enables all three.
    for (auto const& [button, name] : {std::pair<QFButton*, char const*>{m_previousButton, "journalprevious"},
                                       {m_nextButton, "journalnext"},
                                       {m_closeButton, "journalclose"}}) {
        if (!button) {
            Fatal(str::getFormatted("No %s button in MinigameJournal!", name), __LINE__);
            m_broken = true;
            return;
        }
    }

    // Applied below to the two bodies and two headers, not to the page numbers.
    float const textAlpha = static_cast<float>(style.GetNumber(str("pagetextalpha"), 0));
    s.entryMask = read("journalentrymask");
    s.fullPageMask = read("fullpagemask");
    // Formats from data are checked once here; a refused one is reported
    // once and then shows nothing (the bare time for the time line).
    str made;
    if (s.entryMask.length() && !nbFormatNumberedName(s.entryMask, {1, 1}, "journalentrymask", &made))
        s.entryMask = str();
    if (s.fullPageMask.length() && !nbFormatNumberedName(s.fullPageMask, 1, "fullpagemask", &made))
        s.fullPageMask = str();
    if (s.timePlayed.length() && !nbFormatNamedKey(s.timePlayed, str("00:00:00"), "stringtimeplayed", &made))
        s.timePlayed = str();

    m_leftText = MakeText(ReadBox(leftText), leftFont, 0);
    // The full line height is kept so UpdateText can shrink the left body from it on every page.
    m_leftTextLineHeight = leftFont.lineHeight;
    m_rightText = MakeText(ReadBox(rightText), rightFont, 0);
    m_leftHeader = MakeText(ReadBox(leftHeader), headerFont, kCentred);
    m_rightHeader = MakeText(ReadBox(rightHeader), headerFont, kCentred);
    m_leftPageNumber = MakeText(ReadBox(leftPage), numberFont, kCentred);
    m_rightPageNumber = MakeText(ReadBox(rightPage), numberFont, kCentred);
    for (auto const& text : {m_leftText, m_rightText, m_leftHeader, m_rightHeader})
        if (text)
            text->mDrawSpec.mAlpha = textAlpha;

    m_timeText = TextObject::Create(timeText);
    // The left header is set once here; the right header's text is kept in the strings and set by
    // UpdateText only on pages that ask for it.
    SetText(m_leftHeader, read("leftheader"));
    s.rightHeader = read("rightheader");
}

// Runs the piece script in its own script state, takes its "pieces" and "slots" globals and the
// style's shared piece and slot tables, builds pieces and slots, then scatters every piece not
// already in a slot over the piece field.
bool MinigameJournal::SetUpPuzzle(TWindowStyle& style, TLuaTable const& pageSprite)
{
    str const scriptName = style.GetString(str("piecescript"), str());
    auto script = std::make_unique<TScript>(nullptr);
    // A name from data stays inside the assets.
    if (!nbIsContainedName(scriptName) || !script->RunScript(scriptName)) {
        Fatal(str::getFormatted("ERROR: Cannot run script %s!", scriptName.c_str()), __LINE__);
        m_broken = true;
        return false;
    }
    TablePtr const pieces(script->GetGlobalTable(str("pieces")));
    // Each table is fetched only when the one before exists, so the chain below names the first
    // one missing.
    TablePtr const slots(pieces ? script->GetGlobalTable(str("slots")) : nullptr);
    TablePtr const pieceInfo(slots ? style.GetTable(str("pieceinfo")) : nullptr);
    TablePtr const slotInfo(pieceInfo ? style.GetTable(str("slotinfo")) : nullptr);
    char const* missing = !pieces      ? "ERROR: No pieces tabel in MinigameJigsaw!"
                          : !slots     ? "ERROR: No slots table in MinigameJigsaw!"
                          : !pieceInfo ? "ERROR: No pieceinfo tabiel in MinigameJigsaw!"
                          : !slotInfo  ? "ERROR: No slotinfo table in MinigameJigsaw!"
                                       : nullptr;
    if (missing) {
        Fatal(str(missing), __LINE__);
        m_broken = true;
        return false;
    }

    // On false set-up stops here without another report.
    if (!AddPiecesAndSlots(*pieces, *slots, pieceInfo.get(), slotInfo.get()))
        return false;

    TablePtr const field(style.GetTable(str("piecefield")));
    if (!field) {
        Fatal(str("ERROR: No piecefield table for MinigameJournal!"), __LINE__);
        m_broken = true;
        return false;
    }
    int const x = LuaBind::ToInt(field->GetNumber("x", 0));
    int const y = LuaBind::ToInt(field->GetNumber("y", 0));
    // Right and bottom are the clamped sums x+w and y+h.
    TRect const bounds{x, y, ClampToInt(static_cast<long long>(x) + LuaBind::ToInt(field->GetNumber("w", 0))),
                       ClampToInt(static_cast<long long>(y) + LuaBind::ToInt(field->GetNumber("h", 0)))};
    TRandom random;
    // Seeded from the clock, so each set-up scatters the pieces differently.
    random.Seed(DeltaTime::Now());
    for (auto const& piece : m_pieces) {
        // Half sizes are truncated: a width of 81 gives 40.
        int const halfWidth = static_cast<int>(piece->m_transform.m_width / 2);
        int const halfHeight = static_cast<int>(piece->m_transform.m_height / 2);
        TVec2 const home = nbJournalPieceHome(random, bounds, halfWidth, halfHeight);
        // A start piece keeps its slot as its home: it is drawn there, and
        // carrying draws a piece relative to its home.
        if (!piece->m_inSlot)
            piece->SetNewHome(home, true);
    }
    m_finishedPageSprite->SetTexture(Texture(pageSprite.GetString("sprite", str())));
    // The tables go before the script state they live in.
    return true;
}

std::shared_ptr<MinigameJigsawPiece> MinigameJournal::CreateNewPiece(TLuaTable* pieceinfo, TLuaTable* piece)
{
    // Lets the base class build journal pieces for every entry of the pieces table.
    auto created = std::make_shared<MinigameJournalPiece>();
    created->Initialize(pieceinfo, piece);
    return created;
}

// --- Opening and the pages ---

void MinigameJournal::StartMinigame()
{
    // Cleared before the base start so the puzzle view never fades on completion or behaves as the
    // book.
    m_bookMode = false;
    m_fadeOnComplete = false;
    MinigameJigsaw::StartMinigame();
    for (QFButton* button : {m_exitButton, m_helpButton, m_menuButton})
        if (button)
            button->SetFlags(button->GetFlags() | kVisible);
    ShowJournalButtons(false);
    m_windowSprite->SetTexture(m_windowTexture);
    // The puzzle always shows the current location's page.
    m_page = CurrentLocation();
    UpdateText(true);
}

void MinigameJournal::StartDialog(std::vector<GameplayArea*> areas, std::vector<GameplayInventory*> inventories,
                                  std::vector<str> journalEntries, int timePlayed)
{
    // Starts the puzzle view first, then turns it into the book: flags set, the page fade
    // cancelled and its alpha set to 1 so a page stopped mid-turn is visible, and the snapshot
    // flags reset so a failed earlier close does not carry over.
    StartMinigame();
    m_fadeOnComplete = true;
    m_bookMode = true;
    m_texturesReady = false;
    m_snapshotRetried = false;
    m_snapshotGivenUp = false;
    nbCancelTransform(m_pageSpecTransform);
    m_pageSpecTransform.SetAlpha(1.0f);
    for (QFButton* button : {m_helpButton, m_exitButton, m_menuButton})
        if (button)
            button->SetFlags(button->GetFlags() & ~kVisible);
    ShowJournalButtons(true);
    // The open-book picture replaces the window's picture; StartMinigame puts the puzzle's back.
    m_windowSprite->SetTexture(m_dialogTexture);
    m_areas = std::move(areas);
    m_inventories = std::move(inventories);
    m_journalEntries = std::move(journalEntries);
    m_timePlayed = timePlayed;
    UpdateText(false);
    // A close during a page turn left it disabled.
    EnablePageButtons(true);
}

void MinigameJournal::ShowJournalButtons(bool show)
{
    for (QFButton* button : {m_previousButton, m_nextButton, m_closeButton})
        if (button)
            button->SetFlags(show ? button->GetFlags() | kVisible : button->GetFlags() & ~kVisible);
}

// Previous is disabled on page 1 and next on the current location's page, the two ends PageLeft
// and PageRight also refuse.
void MinigameJournal::EnablePageButtons(bool close)
{
    if (m_previousButton)
        m_previousButton->Enable(m_page != 1, true);
    if (m_nextButton)
        m_nextButton->Enable(m_page != CurrentLocation(), true);
    if (close && m_closeButton)
        m_closeButton->Enable(true, true);
}

void MinigameJournal::PageLeft()
{
    // The buttons keep to the pages; the script globals are held to them too.
    if (!m_bookMode || m_page <= 1)
        return;
    --m_page;
    FadeOut();
}

void MinigameJournal::PageRight()
{
    if (!m_bookMode || m_page >= CurrentLocation())
        return;
    ++m_page;
    // The page number changes now; the text follows when the fade out ends.
    FadeOut();
}

void MinigameJournal::JournalClose() { FinishMinigame(); }

// Cancels any running page fade and fades the page to 0 over fadetime from its current alpha; all
// three buttons stay disabled until the fade in completes. A turn runs PageRight, FadeOut,
// CallbackFadeOutComplete (UpdateText, FadeIn), CallbackFadeInComplete, EnablePageButtons.
void MinigameJournal::FadeOut()
{
    nbCancelTransform(m_pageSpecTransform);
    nbRunSet(m_pageSpecTransform,
             {new TM_Alpha(m_fadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true)},
             &MinigameJournal::CallbackFadeOutComplete, this);
    for (QFButton* button : {m_previousButton, m_nextButton, m_closeButton})
        if (button)
            button->Enable(false, true);
}

void MinigameJournal::FadeIn()
{
    nbRunSet(m_pageSpecTransform,
             {new TM_Alpha(m_fadeTime, 1.0f, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true)},
             &MinigameJournal::CallbackFadeInComplete, this);
}

void MinigameJournal::FadeInComplete() { EnablePageButtons(true); }

// The context is the journal passed to nbRunSet by FadeOut or FadeIn.
void MinigameJournal::CallbackFadeOutComplete(void* context, TM_Transform*)
{
    auto* journal = static_cast<MinigameJournal*>(context);
    journal->UpdateText(false);
    journal->FadeIn();
}

void MinigameJournal::CallbackFadeInComplete(void* context, TM_Transform*)
{
    static_cast<MinigameJournal*>(context)->FadeInComplete();
}

// Gathers the page's input from the window and the live areas and inventories, builds the page,
// and fills the text sprites.
void MinigameJournal::UpdateText(bool fullPage)
{
    JournalPageInput in;
    in.fullPage = fullPage;
    in.page = m_page;
    in.currentLocation = CurrentLocation();
    in.timePlayed = m_timePlayed;
    in.strings = &m_strings;
    in.journalEntries = m_journalEntries;
    // The entries end at the first missing id: those lookups stay quiet.
    in.lookup = [](str const& id) { return TableText(id, true); };
    for (GameplayInventory* inventory : m_inventories) {
        if (!inventory)
            continue;
        // Only this inventory class carries goal text; others appear with an empty goal and add no
        // goal line.
        auto* own = dynamic_cast<EWGameplayInventory*>(inventory);
        // A goal of gathering is met once its inventory is whole: the
        // inventory stays on the bar to be used, but its goal line goes.
        str const goal = own && !inventory->IsComplete() ? own->m_goalText : str();
        in.inventories.push_back({inventory->m_name, inventory->m_displayName, goal});
    }
    for (GameplayArea* area : m_areas) {
        if (!area)
            continue;
        // An area's usable inventories are those whose name the area has an event for.
        JournalArea view{area->m_actualName, area->m_personification, {}};
        for (JournalInventory const& inventory : in.inventories)
            if (area->HasEventForInventory(inventory.name))
                view.usableInventories.push_back(inventory.name);
        in.areas.push_back(std::move(view));
    }
    JournalPage const page = BuildJournalPage(in);

    SetText(m_leftText, page.leftBody);
    SetText(m_rightText, page.rightBody);
    if (page.setRightHeader)
        SetText(m_rightHeader, page.rightHeader);
    m_pagePictureSprite->SetTexture(Texture(page.pagePicture));
    SetText(m_leftPageNumber, page.leftNumber);
    SetText(m_rightPageNumber, page.rightNumber);
    if (m_timeText)
        m_timeText->SetText(page.timeLine);

    // The left body is fitted one step at a time, down to a line height of 1.
    if (m_leftText) {
        // Starting from the full height each time gives a shorter page its full size back.
        // Overflow at 20 and 19 but not 18 leaves 18.
        unsigned int height = m_leftTextLineHeight;
        m_leftText->SetLineHeight(height);
        while (height > 1 && m_leftText->GetMaxScroll(TDrawSpec()) != 0)
            m_leftText->SetLineHeight(--height);
    }
}

// --- Drawing ---

void MinigameJournal::DrawPage(TDrawSpec const& spec)
{
    // Pieces, the snapshot and the time line are drawn by the callers, not here.
    DrawSprite(m_leftText, spec);
    DrawSprite(m_rightText, spec);
    DrawSprite(m_leftHeader, spec);
    DrawSprite(m_rightHeader, spec);
    DrawSprite(m_pagePictureSprite, spec);
    DrawSprite(m_leftPageNumber, spec);
    DrawSprite(m_rightPageNumber, spec);
}

void MinigameJournal::Draw()
{
    if (m_broken)
        return;
    MinigamePass2d pass;
    // Once the snapshot exists the closing book is only the scrim and the snapshot, which
    // m_snapshotTransform moves.
    if (m_bookMode && m_state == kMinigameExiting && m_texturesReady) {
        m_scrimSprite->Draw(TDrawSpec(), -1);
        m_snapshotSprite->Draw(m_windowSpec, -1);
        return;
    }
    Minigame::Draw();
    if (m_bookMode) {
        // Closing without a picture fades the book itself out.
        DrawPage(m_windowSpec.Combine(m_pageSpec));
        if (m_timeText)
            m_timeText->Draw(m_windowSpec);
        return;
    }
    DrawSprite(m_leftText, m_windowSpec);
    DrawSprite(m_leftHeader, m_windowSpec);
    // The pieces fade out as the finished page fades in.
    TDrawSpec pieces;
    pieces.mCenter = TVec2(0, 0);
    pieces.mColor = TColor{1, 1, 1, 1};
    pieces.mAlpha = 1.0f - m_finishedPageSprite->mDrawSpec.mAlpha;
    DrawPieces(pieces);
    DrawSprite(m_finishedPageSprite, m_windowSpec);
}

void MinigameJournal::RenderToTexture()
{
    // Draws the same book Draw shows in book mode, into whatever render target is active.
    MinigamePass2d pass;
    m_windowSprite->Draw(m_windowSpec, -1);
    DrawPage(m_windowSpec.Combine(m_pageSpec));
    if (m_timeText)
        m_timeText->Draw(m_windowSpec);
}

// --- Closing ---

void MinigameJournal::FinishMinigame()
{
    // The puzzle view closes the base way.
    if (!m_bookMode) {
        Minigame::FinishMinigame();
        return;
    }
    // A second close while closing or exiting is ignored.
    if (m_state == kMinigameJournalClosing || m_state == kMinigameExiting)
        return;
    m_texturesReady = false;
    m_state = kMinigameJournalClosing;
    if (!CreateTextures()) {
        // The framework's texture refresh calls CreateTextures again
        // through the play screen.
        if (WindowManager* manager = WindowManager::m_instance)
            manager->m_texturesLost = true;
    }
}

bool MinigameJournal::CreateTextures()
{
    // Nothing to render, reported as success, when broken, given up, or not closing or exiting, so
    // a texture refresh at other times does no harm.
    if (m_broken || m_snapshotGivenUp || (m_state != kMinigameExiting && m_state != kMinigameJournalClosing))
        return true;
    bool rendered = false;
    if (!m_snapshotSprite->mTexture) {
        // The snapshot is window-sized; a negative size counts as 0.
        m_snapshotSprite->SetTexture(TTexture::Create(static_cast<unsigned int>(std::max(GetWindowWidth(), 0)),
                                                      static_cast<unsigned int>(std::max(GetWindowHeight(), 0)),
                                                      true));
        if (!m_snapshotSprite->mTexture)
            LogError("TTexture::Create()", str(kSourceFile), __LINE__, false);
    }
    TRenderer* renderer = TRenderer::PeekInstance();
    if (m_snapshotSprite->mTexture && renderer) {
        rendered = true;
        // The book is rendered twice into the same texture, once per mode; a refused target in
        // either pass counts as not rendered.
        for (auto mode : {TRenderer::kRenderTargetKeepAlpha, TRenderer::kRenderTargetAlphaPass}) {
            if (!renderer->BeginRenderTarget(m_snapshotSprite->mTexture, mode)) {
                LogError("BeginRenderTarget", str(kSourceFile), __LINE__, false);
                rendered = false;
                break;
            }
            RenderToTexture();
            renderer->EndRenderTarget();
        }
    }
    if (rendered) {
        // The time spent rendering is no frame step; the clock itself stays
        // where the last tick put it (the next tick moves it on).
        if (DeltaTime* time = DeltaTime::m_instance) {
            time->m_firstUpdate = true;
            time->m_delta = 0;
        }
        m_texturesReady = true;
        return true;
    }
    // The first failure only marks the retry and returns false; a failure after that while closing
    // gives up and closes at once.
    if (m_state == kMinigameJournalClosing && m_snapshotRetried) {
        // The retry failed too (no render targets here): close without the
        // flight rather than stay closing for ever.
        LogError("The journal closes without its picture", str(kSourceFile), __LINE__, false);
        m_snapshotGivenUp = true;
        CloseWithoutFlight();
        return true;
    }
    m_snapshotRetried = true;
    return false;
}

// Hides the book's buttons and closes the base way, with no snapshot to draw.
void MinigameJournal::CloseWithoutFlight()
{
    ShowJournalButtons(false);
    Minigame::FinishMinigame();
}

// --- Per frame, mouse, pause ---

bool MinigameJournal::OnTaskAnimate()
{
    if (m_broken)
        return true;
    if (!m_bookMode)
        return MinigameJigsaw::OnTaskAnimate();
    // The skip bar never fills over the book.
    m_skipElapsed = 0;
    // Runs once the snapshot exists: it fades from 1 to 0, moves from the window's middle to the
    // journal destination and scales from 1 to journalscale, all over the scrim fade time, while
    // the close passes to the base finish.
    if (m_state == kMinigameJournalClosing && m_texturesReady) {
        unsigned int const t = m_scrimFadeTime;
        float const smooth = TM_Instruction::ms_introOutro;
        float const s = m_journalScale;
        nbCancelTransform(m_snapshotTransform);
        nbRunSet(m_snapshotTransform,
                 {new TM_Alpha(t, 0.0f, 1.0f, 0, TM_Instruction::ms_none, true),
                  new TM_Move(t, m_journalDestination, kScreenMiddle, false, 0, smooth, true),
                  new TM_Scale(t, TVec3(s, s, s), TVec3(1, 1, 1), 0, smooth, true)});
        ShowJournalButtons(false);
        Minigame::FinishMinigame();
    }
    return Minigame::OnTaskAnimate();
}

// In the book, presses count only while playing and not paused; a press on the book's picture is
// left alone and a press elsewhere closes the book.
bool MinigameJournal::OnMouseDown(TPoint const& point)
{
    if (m_broken)
        return false;
    if (!m_bookMode)
        return MinigameJigsaw::OnMouseDown(point);
    if (m_state != kMinigamePlaying || m_paused)
        return false;
    if (m_windowSprite->HitTest(point, m_windowSpec, kHitThreshold, -1))
        return false;
    FinishMinigame();
    return true;
}

void MinigameJournal::WindowEnterComplete(TM_Transform* transform)
{
    if (m_bookMode) {
        // A close pressed while the book was opening stands.
        if (m_state == kMinigameEntering)
            m_state = kMinigamePlaying;
        return;
    }
    // Only the puzzle view takes the base's entry handling; the book sets its state here.
    Minigame::WindowEnterComplete(transform);
}

// The finished page fades to full over the particle length from its current alpha while Draw fades
// the pieces out in step.
void MinigameJournal::StartFinale(bool skipped)
{
    if (m_completed)
        return;
    MinigameJigsaw::StartFinale(skipped);
    nbCancelTransform(m_finishedPageTransform);
    nbRunSet(m_finishedPageTransform, {new TM_Alpha(m_particleLength, 1.0f, TM_Instruction::ms_useCurrent, 0,
                                                    TM_Instruction::ms_introOutro, true)});
}

void MinigameJournal::Pause()
{
    MinigameJigsaw::Pause();
    // The journal's own three transforms pause with the rest, so no fade or flight runs on during
    // a pause.
    nbPauseTransforms(true, {&m_finishedPageTransform, &m_snapshotTransform, &m_pageSpecTransform});
}

void MinigameJournal::Resume()
{
    MinigameJigsaw::Resume();
    nbPauseTransforms(false, {&m_finishedPageTransform, &m_snapshotTransform, &m_pageSpecTransform});
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Describes the style keys this file reads, each with its kind, a flag and a short description,
// with MinigameJigsaw's keys as its parent; nested tables name the schemas below.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameJournal", "MinigameJigsaw",
    "The journal: a book of entries and goals, and the torn-page puzzle at the end of locations 1 to 7.",
    {{"dialogtexture", K::String, false, "image file of the open book"},
     {"fadetime", K::Number, false, "each half of a page turn, ms"},
     {"journaldestinationx", K::Number, false, "x where the closed book flies to, pixels"},
     {"journaldestinationy", K::Number, false, "y where the closed book flies to, pixels"},
     {"journalscale", K::Number, false, "the book's scale at the end of its flight"},
     {"goalentrybeginning%d", K::String, false, "start of a goal line, by the area's personification 1 to 3"},
     {"goalentrysep", K::String, false, "between the inventories of one goal line"},
     {"goalentryseplast", K::String, false, "before the last inventory of a goal line"},
     {"goalentryprearea%d", K::String, false, "before the area's name, by personification 1 to 3"},
     {"goalentrypostarea", K::String, false, "after the area's name"},
     {"goalinventorybeginning", K::String, false, "start of an inventory's goal line"},
     {"goalinventoryend", K::String, false, "end of an inventory's goal line"},
     {"goalinventorysingle", K::String, false, "string-id suffix of a goal text one inventory has"},
     {"goalinventoryplural", K::String, false, "string-id suffix of a goal text several inventories share"},
     {"goalentrycolor", K::String, false, "colour of the names on the goals page, as the font tag takes it"},
     {"stringtimeplayed", K::String, false, "the time line with one %s for hh:mm:ss"},
     {"lefttext", K::Table, true, "box of the left page's text", "MinigameJournal.box"},
     {"righttext", K::Table, true, "box of the right page's text", "MinigameJournal.box"},
     {"lefttextfont", K::Table, true, "font of the left page: file, line height, colour"},
     {"righttextfont", K::Table, true, "font of the right page: file, line height, colour"},
     {"pagenumberfont", K::Table, true, "font of the page numbers: file, line height, colour"},
     {"headerfont", K::Table, true, "font of the headers: file, line height, colour"},
     {"leftpagetext", K::Table, true, "box of the left page number", "MinigameJournal.box"},
     {"rightpagetext", K::Table, true, "box of the right page number", "MinigameJournal.box"},
     {"lefttextheader", K::Table, true, "box of the left header", "MinigameJournal.box"},
     {"righttextheader", K::Table, true, "box of the right header", "MinigameJournal.box"},
     {"timetext", K::Table, true, "the time line (a text object's keys)"},
     {"pagesprite", K::Table, true, "the page pictures' place and the finished page",
      "MinigameJournal.pagesprite"},
     {"pagetextalpha", K::Number, false, "opacity of the page texts and headers, 0 to 1"},
     {"journalentrymask", K::String, false, "string id of an entry: %d location, %d line"},
     {"fullpagemask", K::String, false, "image file of a location's finished page: %d location"},
     {"leftheader", K::String, false, "text of the left header"},
     {"rightheader", K::String, false, "text of the right header on the current location's page"},
     {"piecescript", K::String, false, "script whose globals \"pieces\" and \"slots\" are the torn pieces"},
     {"piecefield", K::Table, false, "where the torn pieces are scattered (required for locations 1 to 7)",
      "MinigameJournal.box"},
     {"pieceinfo", K::Table, true, "what all pieces share", "MinigameJournal.pieceinfo"}}});

// The x, y, w, h box read by ReadBox and the piece field.
nbDescriptionSchemaRegistrar const s_boxKeys({
    "MinigameJournal.box", nullptr, "A box on the book's pages.",
    {{"x", K::Number, false, "left, pixels"},
     {"y", K::Number, false, "top, pixels"},
     {"w", K::Number, false, "width, pixels"},
     {"h", K::Number, false, "height, pixels"}}});

// The keys SetUpPuzzle and PostChildrenInit read from "pagesprite".
nbDescriptionSchemaRegistrar const s_pageSpriteKeys({
    "MinigameJournal.pagesprite", nullptr, "Where the page pictures lie.",
    {{"x", K::Number, false, "left of the pictures, pixels"},
     {"y", K::Number, false, "top of the pictures, pixels"},
     {"sprite", K::String, false, "image file of the finished page the puzzle fades in"}}});

// Extends MinigameJigsaw's piece keys with the lift, settle and shadow of a torn piece.
nbDescriptionSchemaRegistrar const s_pieceInfoKeys({
    "MinigameJournal.pieceinfo", "MinigameJigsaw.pieceinfo", "What every torn piece shares.",
    {{"timepickedup", K::Number, false, "duration of a piece's lift and of its settle, ms"},
     {"xoffsetpickedup", K::Number, false, "x of the lift while carried, pixels"},
     {"yoffsetpickedup", K::Number, false, "y of the lift while carried, pixels"},
     {"shadowalpha", K::Number, false, "opacity of the shadow under a lifted piece, 0 to 1"}}});

}  // namespace
