// MinigameJournal: the player's journal, one window with two uses. Opened
// from the heads-up display's journal button (StartDialog) it is a book:
// the left page lists a location's journal entries, the right page the
// current goals or the finished page picture of an earlier location, with
// headers, page numbers and the time played; the player turns the pages
// between location 1 and the current one and closes the book, which shrinks
// and flies away as one rendered picture. At the end of each of the first
// seven locations it runs as a piece-and-slot puzzle instead
// (StartMinigame): the torn pieces of the location's page, defined by the
// "piecescript", are put together and the finished page fades in.
//
// The texts of a page are built by BuildJournalPage, a pure function over
// plain views of the areas, the inventories and the string table, so that
// the goal wording can be checked without a play screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "game/minigames/minigamejigsaw.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class GameplayArea;
class GameplayInventory;
class QFButton;
class TextObject;
class TRandom;
class TSprite;
class TTextSprite;
class TTexture;

// The journal's words, from its description.
struct JournalStrings {
    str beginning[3];  // "goalentrybeginning1".."3", by personification
    str separator;     // "goalentrysep"
    str separatorLast; // "goalentryseplast"
    str preArea[3];    // "goalentryprearea1".."3"
    str postArea;      // "goalentrypostarea"
    str inventoryBeginning;  // "goalinventorybeginning"
    str inventoryEnd;        // "goalinventoryend"
    str inventorySingle;     // "goalinventorysingle"
    str inventoryPlural;     // "goalinventoryplural"
    str colour;              // "goalentrycolor"
    str entryMask;     // "journalentrymask": two integers, location and line
    str fullPageMask;  // "fullpagemask": one integer, the location
    str rightHeader;   // "rightheader"
    str timePlayed;    // "stringtimeplayed": one "%s"; empty shows the bare time
};

// What the goals page needs of an area: its string-table name, its
// personification, and the inventories it has an event for.
struct JournalArea {
    str actualName;
    unsigned int personification = 0;
    std::vector<str> usableInventories;
};

// What the goals page needs of an inventory.
struct JournalInventory {
    str name;
    str actualName;
    str goalText;
};

struct JournalPageInput {
    bool fullPage = false;
    int page = 1;
    int currentLocation = 1;
    int timePlayed = 0;  // ms
    JournalStrings const* strings = nullptr;
    std::vector<JournalArea> areas;  // in the location's order
    std::vector<JournalInventory> inventories;
    std::vector<str> journalEntries;  // collected so far, shown as they are
    // The string table: the text of an id, "#####" for a missing one.
    std::function<str(str const&)> lookup;
};

struct JournalPage {
    str leftBody;
    str rightBody;
    bool setRightHeader = false;  // false: the right header stays as it is
    str rightHeader;
    str pagePicture;  // image name; empty for none
    str leftNumber;
    str rightNumber;
    str timeLine;
};

// The most entry lines a location's page gathers.
constexpr int kJournalMaxEntries = 200;

// The entries of a location: the ids the mask makes with (location, 1),
// (location, 2), ... looked up until the first "#####", a repeated id, or
// kJournalMaxEntries lines. An empty mask gives none.
std::vector<str> nbJournalEntries(str const& mask, int location, std::function<str(str const&)> const& lookup);
// The right body of the goals page (without the bold wrapping).
str nbJournalGoals(JournalStrings const& strings, std::vector<JournalArea> const& areas,
                   std::vector<JournalInventory> const& inventories, std::function<str(str const&)> const& lookup);
// Every text of the book for the page.
JournalPage BuildJournalPage(JournalPageInput const& input);

// A scattered piece's home in the field: its middle at least half its
// frame (halfWidth, halfHeight) from each edge while it fits; y is drawn
// first, then x.
TVec2 nbJournalPieceHome(TRandom& random, TRect const& field, int halfWidth, int halfHeight);

TWindow* MinigameJournalDynamicCreate();

class MinigameJournal : public MinigameJigsaw {
public:
    static intptr_t ClassId();

    MinigameJournal();
    ~MinigameJournal() override;
    char const* GetTypeName() const override { return "MinigameJournal"; }
    bool IsKindOf(intptr_t id) const override
    {
        return id == ClassId() || id == MinigameJigsaw::ClassId() || TWindow::IsKindOf(id);
    }

    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    // The puzzle; also the first step of opening the book.
    void StartMinigame() override;
    void FinishMinigame() override;
    void Pause() override;
    void Resume() override;
    void StartFinale(bool skipped) override;
    void WindowEnterComplete(TM_Transform* transform) override;
    std::shared_ptr<MinigameJigsawPiece> CreateNewPiece(TLuaTable* pieceinfo, TLuaTable* piece) override;

    // Opens the book on the current location's pages.
    void StartDialog(std::vector<GameplayArea*> areas, std::vector<GameplayInventory*> inventories,
                     std::vector<str> journalEntries, int timePlayed);
    void PageLeft();
    void PageRight();
    void JournalClose();
    // Renders the closing picture while closing; true when there was nothing
    // to do or it was rendered.
    bool CreateTextures();
    void UpdateText(bool fullPage);
    void RenderToTexture();
    void FadeIn();
    void FadeOut();
    void FadeInComplete();

    static void CallbackFadeInComplete(void* context, TM_Transform* transform);
    static void CallbackFadeOutComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    std::shared_ptr<TTexture> m_windowTexture;
    std::shared_ptr<TTexture> m_dialogTexture;
    QFButton* m_previousButton = nullptr;  // not owned (children)
    QFButton* m_nextButton = nullptr;
    QFButton* m_closeButton = nullptr;
    bool m_bookMode = false;
    bool m_texturesReady = false;
    float m_journalScale = 0.0f;
    TVec2 m_journalDestination;
    std::shared_ptr<TSprite> m_finishedPageSprite;
    std::shared_ptr<TSprite> m_pagePictureSprite;
    TM_Transform2D m_finishedPageTransform;
    std::shared_ptr<TSprite> m_snapshotSprite;
    TM_Transform2D m_snapshotTransform;
    int m_timePlayed = 0;
    std::shared_ptr<TTextSprite> m_leftText;
    std::shared_ptr<TTextSprite> m_rightText;
    std::shared_ptr<TTextSprite> m_leftPageNumber;
    std::shared_ptr<TTextSprite> m_rightPageNumber;
    std::shared_ptr<TTextSprite> m_leftHeader;
    std::shared_ptr<TTextSprite> m_rightHeader;
    std::shared_ptr<TextObject> m_timeText;
    std::vector<str> m_journalEntries;
    std::vector<GameplayInventory*> m_inventories;  // not owned
    std::vector<GameplayArea*> m_areas;             // not owned
    JournalStrings m_strings;
    int m_page = 1;
    unsigned int m_fadeTime = 0;
    unsigned int m_leftTextLineHeight = 0;
    TDrawSpec m_pageSpec;
    TM_Transform2D m_pageSpecTransform;

    // A failed snapshot has been retried once; the next failure closes the
    // book without its flight.
    bool m_snapshotRetried = false;
    // The retry failed as well: the book closed without its flight.
    bool m_snapshotGivenUp = false;

private:
    // The torn pieces and their slots from the "piecescript"; false after a
    // fatal report.
    bool SetUpPuzzle(TWindowStyle& style, TLuaTable const& pageSprite);
    // Enables the page buttons for m_page; the close button too when asked.
    void EnablePageButtons(bool close);
    void ShowJournalButtons(bool show);
    void DrawPage(TDrawSpec const& spec);
    // The closing without a picture: the base's fade-out.
    void CloseWithoutFlight();

    TLuaBindings m_journalBindings;
};
