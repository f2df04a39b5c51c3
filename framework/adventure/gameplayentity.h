// GameplayEntity: the base of everything a scene places on screen or plays
// while it is shown (hidden items, areas, layers, particle effects, sounds).
// It holds the entity's state flags, its drawing depth and its name, and fixes
// the operations a scene and the play screen call on every kind alike.
#pragma once

#include <vector>

#include "nblib/base/str.h"

class TLuaTable;
struct TDrawSpec;

class GameplayEntity {
public:
    // Flag bits every kind shares; bits 2 to 7 belong to the subclasses.
    static constexpr unsigned char kActive = 0x01;
    static constexpr unsigned char kVisible = 0x02;

    // The draw-list order: true when a is deeper (greater unsigned depth)
    // than b, so the deepest entity comes first and is drawn behind.
    struct GameplayEntitySort {
        bool operator()(GameplayEntity const* a, GameplayEntity const* b) const { return a->m_depth > b->m_depth; }
    };
    // Sorts a draw list by GameplayEntitySort, keeping equal depths in the
    // order they were built, so one script always yields the same list (the
    // saved game stores entity records by draw-list position).
    static void SortDrawList(std::vector<GameplayEntity*>& list);

    GameplayEntity(GameplayEntity const&) = delete;
    GameplayEntity& operator=(GameplayEntity const&) = delete;

    // Per-frame step; elapsed milliseconds.
    virtual void Update(unsigned int elapsed) = 0;
    // First drawing pass, under the scene's draw spec.
    virtual void Draw(TDrawSpec const& parent) = 0;
    // Second drawing pass, after the play screen's child windows.
    virtual void PostDraw(TDrawSpec const& parent) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Appends exactly GetSaveDataSize() bytes; the base record is the flags.
    virtual void GetSaveData(std::vector<unsigned char>& data) const;
    // Restores from the record at data; the base takes all eight flag bits.
    virtual void SetSaveData(unsigned char const* data);
    // The record's length; it must not depend on what SetSaveData changes.
    virtual unsigned int GetSaveDataSize() const;
    // The flag asks for a fade where the kind has one; the base ignores it.
    virtual void Activate(bool fade);
    virtual void Deactivate(bool fade);
    virtual void SetVisible(bool fade);
    virtual void SetInvisible(bool fade);
    virtual void LoadAssets() = 0;
    virtual void ReleaseAssets() = 0;

    bool IsActive() const { return (m_flags & kActive) != 0; }
    bool IsVisible() const { return (m_flags & kVisible) != 0; }

    unsigned char m_flags = 0;
    unsigned int m_depth = 0;
    str m_name;

protected:
    // The entity's own table ("depth", "name"), then the kind's info table,
    // which the base does not read. Either may be null.
    GameplayEntity(TLuaTable* table, TLuaTable* info);
    // Entities are owned and destroyed through their concrete type only.
    ~GameplayEntity() {}
};
