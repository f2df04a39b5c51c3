#include "game/minigames/minigame.h"

#include <utility>

Minigame::Minigame() = default;

Minigame::~Minigame() = default;

void Minigame::StartMinigame()
{
    SetFlags(GetFlags() | kVisible);
    m_state = kMinigameEntering;
}

void Minigame::Pause() { m_paused = true; }

void Minigame::Resume() { m_paused = false; }

TWindow* MinigameJournalDynamicCreate() { return new MinigameJournal(); }

intptr_t MinigameJournal::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameJournal", &MinigameJournalDynamicCreate);
    return id;
}

void MinigameJournal::StartMinigame()
{
    m_bookMode = false;
    Minigame::StartMinigame();
}

void MinigameJournal::StartDialog(std::vector<GameplayArea*> areas, std::vector<GameplayInventory*> inventories,
                                  std::vector<str> journalEntries, int timePlayed)
{
    StartMinigame();
    m_fadeOnComplete = true;
    m_bookMode = true;
    m_areas = std::move(areas);
    m_inventories = std::move(inventories);
    m_journalEntries = std::move(journalEntries);
    m_timePlayed = timePlayed;
}

bool MinigameJournal::CreateTextures() { return true; }
