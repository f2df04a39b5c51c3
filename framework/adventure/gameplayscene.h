// framework/adventure: the adventure scene layer, a library of its own: scene
// entities, layers, items, areas, inventories, events, particles and sounds,
// scenes (this file), the HUD and its tool tip, tutorials, the location map.
//
// GameplayScene: one painted scene of a location. It owns the scene's hidden
// items, areas, layers, particle effects and sound effects, keeps the first
// three in drawing order, carries the scene's music playlist, the entry
// dialog shown the first time the scene is entered and the scripted
// animations started while another scene was shown. The play screen builds
// every scene of a location, updates them all, draws the current one,
// switches between them and stores each one's record in the saved game.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/str.h"

class GameplayArea;
class GameplayEntity;
class GameplayItem;
class GameplayLayer;
class GameplayParticle;
class GameplaySound;
class Playlist;
class TLuaTable;

class GameplayScene {
public:
    // The record counts its queued animations in one byte.
    static constexpr size_t kMaxSavedAnimations = 255;

    // The scene's name; its table; the location's iteminfo and areainfo;
    // the location's playlist table (scene name to track list) and
    // playlistinfo; layerinfo and sceneinfo.
    GameplayScene(str const& name, TLuaTable* scene, TLuaTable* iteminfo, TLuaTable* areainfo, TLuaTable* playlists,
                  TLuaTable* playlistinfo, TLuaTable* layerinfo, TLuaTable* sceneinfo);
    ~GameplayScene();
    GameplayScene(GameplayScene const&) = delete;
    GameplayScene& operator=(GameplayScene const&) = delete;

    // The draw list, then the particles, then the sounds.
    void Update(unsigned int elapsed);
    // The draw list, then the particles above all of it in script order.
    void Draw();
    // The draw list's second pass.
    void PostDraw();
    // The draw list; with the flag also the music and the sound effects.
    void Pause(bool withSound);
    void Resume(bool withSound);
    // The next scene takes the music over; this scene's sounds pause.
    void FadeOut(GameplayScene* next);
    // The first scene shown starts its own music (previous null); the
    // sound effects go on or are armed afresh.
    void FadeIn(GameplayScene* previous);
    void PauseSoundEffects();
    // Every sound in list order: an active one whose effect has picked no
    // sound since it was armed or stopped is armed again (its delay starts
    // over); any other resumes.
    void ResumeSoundEffects();
    // False when no sound has the name.
    bool ActivateSound(str const& name);
    bool DeactivateSound(str const& name);

    // The first entity of that kind with the name, or null.
    GameplayItem* GetItem(str const& name) const;
    GameplayArea* GetArea(str const& name) const;
    GameplayLayer* GetLayer(str const& name) const;
    GameplayParticle* GetParticle(str const& name) const;

    // Every area's textures, in order; the first failure ends the walk.
    bool CreateTextures();
    // Flashes each active area, the k-th after predelay + k x delay ms.
    void ShowInteractiveAreas();

    // The scene record: the dialog-pending byte, the queued animations
    // counted in one byte, then each particle's and each sound's record.
    void GetSaveData(std::vector<unsigned char>& data) const;
    void SetSaveData(unsigned char const* data);
    unsigned int GetSaveDataSize() const;

    str m_name;
    str m_dialog;
    unsigned int m_showAreaDelay = 0;
    unsigned int m_showAreaPreDelay = 0;
    std::shared_ptr<Playlist> m_playlist;
    std::vector<GameplayEntity*> m_drawList;
    std::vector<std::shared_ptr<GameplayItem>> m_items;
    std::vector<std::shared_ptr<GameplayArea>> m_areas;
    std::vector<std::shared_ptr<GameplayLayer>> m_layers;
    std::vector<std::shared_ptr<GameplayParticle>> m_particles;
    std::vector<std::shared_ptr<GameplaySound>> m_sounds;
    std::vector<unsigned char> m_queuedAnimations;

private:
    // How many queued animations the record holds.
    size_t SavedAnimationCount() const;
    GameplaySound* FindSound(str const& name) const;
};
