/*
 * Builds a scene from its script tables and then drives it each frame. The constructor fills the
 * item, area, layer, particle and sound lists, and a draw list of raw pointers into the first
 * three that is sorted once by GameplayEntity::SortDrawList. Update, Draw, PostDraw, Pause and
 * Resume walk the draw list first and then the other lists; Pause and Resume touch the playlist
 * and sounds only when asked. FadeOut on the old scene and FadeIn on the new one hand the music
 * over between scenes. GetSaveData, GetSaveDataSize and SetSaveData share one record layout and
 * must agree on its order: flag byte, count byte, animation bytes, particle records, sound
 * records.
 */
#include "framework/adventure/gameplayscene.h"

#include <algorithm>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayentitytables.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayparticle.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/core/logerror.h"
#include "framework/audio/playlist.h"
#include "framework/audio/soundeffect.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// Logs the text against this source file and the caller's line, so each report points at the check
// that raised it.
void Report(str const& text, int line)
{
    LogError(text.c_str(), str(__FILE__), line, false);
}

// Builds one entity per table entry of list `key` of the scene table, in
// traversal order, handing each to `add`. A missing required list or an
// entry that is no table is reported and skipped.
template <class Add>
void BuildList(TLuaTable* scene, char const* key, bool required, str const& sceneName, Add add)
{
    // A null scene table acts as one with no lists, so required lists are then reported missing.
    TLuaTable* list = scene ? scene->GetTable(key) : nullptr;
    if (!list) {
        if (required)
            Report(str::getFormatted("Scene '%s' has no %s table", sceneName.c_str(), key), __LINE__);
        return;
    }
    nbForEachEntry(*list, [&](TLuaObjectWrapper const&, TLuaTable& entry) {
        if (!nbHoldsTable(&entry)) {
            Report(str::getFormatted("Scene '%s': an entry of %s is not a table", sceneName.c_str(), key), __LINE__);
            return;
        }
        add(&entry);
    });
    // The list table returned by GetTable is freed only after every entry has been handed to
    // `add`.
    delete list;
}

// Restores each entity's record from the records laid end to end at p; the
// position after the last.
template <class T>
unsigned char const* RestoreEach(std::vector<std::shared_ptr<T>> const& list, unsigned char const* p)
{
    // Each entity's size is read after its SetSaveData, so records of different lengths follow one
    // another; the order must match the order GetSaveData wrote them in.
    for (std::shared_ptr<T> const& entity : list) {
        entity->SetSaveData(p);
        p += entity->GetSaveDataSize();
    }
    return p;
}

// The length of the list's records together.
template <class T>
unsigned int RecordSize(std::vector<std::shared_ptr<T>> const& list)
{
    // The sum must equal the bytes each entity's GetSaveData appends, or GetSaveDataSize and the
    // written record disagree.
    unsigned int size = 0;
    for (std::shared_ptr<T> const& entity : list)
        size += entity->GetSaveDataSize();
    return size;
}

}  // namespace

GameplayScene::GameplayScene(str const& name, TLuaTable* scene, TLuaTable* iteminfo, TLuaTable* areainfo,
                             TLuaTable* playlists, TLuaTable* playlistinfo, TLuaTable* layerinfo,
                             TLuaTable* sceneinfo)
    : m_name(name)
{
    // A scene without a dialog key keeps an empty string, which GetSaveData records as no dialog
    // pending.
    m_dialog = scene ? scene->GetString("dialog", str()) : str();
    if (sceneinfo) {
        // Both delays are Lua numbers in milliseconds converted to unsigned; without sceneinfo
        // they stay 0, and ShowInteractiveAreas flashes every active area at once.
        m_showAreaDelay = LuaBind::ToUnsigned(sceneinfo->GetNumber("showareadelay", 0));
        m_showAreaPreDelay = LuaBind::ToUnsigned(sceneinfo->GetNumber("showareapredelay", 0));
    }

    // The playlist is created even when the scene has no track list, so Pause, Resume and the
    // fades always have one to call.
    m_playlist = std::make_shared<Playlist>(playlistinfo);
    TLuaTable* tracks = playlists ? playlists->GetTable(m_name.c_str()) : nullptr;
    if (tracks) {
        int const count = tracks->GetSize();
        // Tracks come from the 1-based array part, keys 1 to GetSize(); an entry that is no string
        // adds an empty track name.
        for (int i = 1; i <= count; ++i)
            m_playlist->AddTrack(tracks->GetString(static_cast<double>(i), str()));
        delete tracks;
    } else {
        // A scene without tracks is reported but still built, with an empty playlist.
        Report(str::getFormatted("No playlist for scene '%s'", m_name.c_str()), __LINE__);
    }

    // Items, areas and layers go into their owning list and into the draw list; the draw list
    // points at the objects, not at vector slots, so later growth of the vectors leaves its
    // pointers valid.
    BuildList(scene, "items", true, m_name, [&](TLuaTable* entry) {
        m_items.push_back(std::make_shared<GameplayItem>(entry, iteminfo));
        m_drawList.push_back(m_items.back().get());
    });
    BuildList(scene, "areas", true, m_name, [&](TLuaTable* entry) {
        m_areas.push_back(std::make_shared<GameplayArea>(entry, areainfo));
        m_drawList.push_back(m_areas.back().get());
    });
    BuildList(scene, "layers", false, m_name, [&](TLuaTable* entry) {
        m_layers.push_back(std::make_shared<GameplayLayer>(entry, layerinfo));
        m_drawList.push_back(m_layers.back().get());
    });
    // Particles stay out of the draw list and are drawn after it in script order.
    BuildList(scene, "particles", false, m_name,
              [&](TLuaTable* entry) { m_particles.push_back(std::make_shared<GameplayParticle>(entry)); });
    // The scene's volume group, when it has one, is every sound's group.
    double const group = sceneinfo ? sceneinfo->GetNumber("groupid", 0) : 0;
    // With groupid 3 in sceneinfo each sound table is given groupid 3 before its effect is built,
    // replacing its own value; a group of 0 leaves each table as written.
    BuildList(scene, "sounds", false, m_name, [&](TLuaTable* entry) {
        if (group != 0)
            entry->Assign(str("groupid"), group);
        m_sounds.push_back(std::make_shared<GameplaySound>(entry));
    });
    // Sorted once, after every drawable is in; Update, Draw, PostDraw, Pause and Resume all walk
    // this order.
    GameplayEntity::SortDrawList(m_drawList);
}

GameplayScene::~GameplayScene() {}

void GameplayScene::Update(unsigned int elapsed)
{
    for (GameplayEntity* entity : m_drawList)
        entity->Update(elapsed);
    for (std::shared_ptr<GameplayParticle> const& particle : m_particles)
        particle->Update(elapsed);
    for (std::shared_ptr<GameplaySound> const& sound : m_sounds)
        sound->Update(elapsed);
}

void GameplayScene::Draw()
{
    TDrawSpec const spec;
    for (GameplayEntity* entity : m_drawList)
        entity->Draw(spec);
    for (std::shared_ptr<GameplayParticle> const& particle : m_particles)
        particle->Draw(spec);
}

void GameplayScene::PostDraw()
{
    TDrawSpec const spec;
    for (GameplayEntity* entity : m_drawList)
        entity->PostDraw(spec);
}

// With withSound false only the entities freeze; music and sound effects go on.
void GameplayScene::Pause(bool withSound)
{
    for (GameplayEntity* entity : m_drawList)
        entity->Pause();
    if (!withSound)
        return;
    m_playlist->Pause();
    PauseSoundEffects();
}

void GameplayScene::Resume(bool withSound)
{
    for (GameplayEntity* entity : m_drawList)
        entity->Resume();
    if (!withSound)
        return;
    m_playlist->Resume();
    ResumeSoundEffects();
}

// With no next scene only the sound effects pause and the music is left as it is.
void GameplayScene::FadeOut(GameplayScene* next)
{
    if (next)
        next->m_playlist->SwapWithPlaylist(m_playlist.get());
    PauseSoundEffects();
}

// Only a scene entered with no predecessor starts its own playlist; otherwise the previous scene's
// FadeOut has already passed its music over.
void GameplayScene::FadeIn(GameplayScene* previous)
{
    if (!previous)
        m_playlist->Play();
    ResumeSoundEffects();
}

void GameplayScene::PauseSoundEffects()
{
    for (std::shared_ptr<GameplaySound> const& sound : m_sounds)
        sound->Pause();
}

void GameplayScene::ResumeSoundEffects()
{
    for (std::shared_ptr<GameplaySound> const& sound : m_sounds) {
        if (sound->IsActive() && sound->m_effect && sound->m_effect->CurrentSound() == 0)
            sound->Activate(false);
        else
            sound->Resume();
    }
}

GameplaySound* GameplayScene::FindSound(str const& name) const
{
    return nbFindNamed(m_sounds, name);
}

bool GameplayScene::ActivateSound(str const& name)
{
    GameplaySound* sound = FindSound(name);
    if (sound)
        sound->Activate(false);
    return sound != nullptr;
}

bool GameplayScene::DeactivateSound(str const& name)
{
    GameplaySound* sound = FindSound(name);
    if (sound)
        sound->Deactivate(false);
    return sound != nullptr;
}

GameplayItem* GameplayScene::GetItem(str const& name) const
{
    return nbFindNamed(m_items, name);
}

GameplayArea* GameplayScene::GetArea(str const& name) const
{
    return nbFindNamed(m_areas, name);
}

GameplayLayer* GameplayScene::GetLayer(str const& name) const
{
    return nbFindNamed(m_layers, name);
}

GameplayParticle* GameplayScene::GetParticle(str const& name) const
{
    return nbFindNamed(m_particles, name);
}

bool GameplayScene::CreateTextures()
{
    // Areas after a failing one get no textures, and the caller sees only false.
    for (std::shared_ptr<GameplayArea> const& area : m_areas)
        if (!area->CreateTextures())
            return false;
    return true;
}

void GameplayScene::ShowInteractiveAreas()
{
    // With predelay 200 and delay 150, active areas 1 and 3 of three flash at 200 and 350: an
    // inactive area takes no slot.
    unsigned int delay = m_showAreaPreDelay;
    for (std::shared_ptr<GameplayArea> const& area : m_areas) {
        if (!area->IsActive())
            continue;
        area->ShowPosition(delay);
        delay += m_showAreaDelay;
    }
}

size_t GameplayScene::SavedAnimationCount() const
{
    // The count byte caps the record: with 300 queued animations the record holds the first 255.
    return std::min(m_queuedAnimations.size(), kMaxSavedAnimations);
}

void GameplayScene::GetSaveData(std::vector<unsigned char>& data) const
{
    size_t const count = SavedAnimationCount();
    // Truncation is reported but the save goes on without the later animations.
    if (count < m_queuedAnimations.size())
        Report(str::getFormatted("Scene '%s' has %u queued animations; the record keeps the oldest %u",
                                 m_name.c_str(), static_cast<unsigned int>(m_queuedAnimations.size()),
                                 static_cast<unsigned int>(count)),
               __LINE__);
    // Byte 0 is 1 while a dialog is still pending, that is while m_dialog is not empty.
    data.push_back(m_dialog.length() ? 1 : 0);
    data.push_back(static_cast<unsigned char>(count));
    // The first `count` bytes of the queue, the oldest ones.
    data.insert(data.end(), m_queuedAnimations.begin(), m_queuedAnimations.begin() + static_cast<long>(count));
    for (std::shared_ptr<GameplayParticle> const& particle : m_particles)
        particle->GetSaveData(data);
    for (std::shared_ptr<GameplaySound> const& sound : m_sounds)
        sound->GetSaveData(data);
}

void GameplayScene::SetSaveData(unsigned char const* data)
{
    // Only bit 0 is read: a clear bit empties the dialog, a set bit keeps the one from the scene
    // table.
    if (!(data[0] & 1))
        m_dialog = str();
    unsigned int const count = data[1];
    // Restored animations are appended after any already queued rather than replacing them.
    m_queuedAnimations.insert(m_queuedAnimations.end(), data + 2, data + 2 + count);
    // With a count of 3 the particle records start at data + 5.
    unsigned char const* p = data + 2 + count;
    p = RestoreEach(m_particles, p);
    // The position after the sound records is not needed here.
    RestoreEach(m_sounds, p);
}

unsigned int GameplayScene::GetSaveDataSize() const
{
    // Two header bytes, the animations the record keeps, and every particle's and sound's record:
    // the same bytes GetSaveData appends.
    return 2 + static_cast<unsigned int>(SavedAnimationCount()) + RecordSize(m_particles) + RecordSize(m_sounds);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Items and areas are marked required here, as BuildList is called with true for exactly those two
// lists.
nbDescriptionSchemaRegistrar const s_sceneKeys({"GameplayScene", nullptr, "A scene of a location: the global named in \"scenes\".",
        {{"dialog", TKeyKind::String, false, "the dialogue shown the first time the scene is entered"},
         {"items", TKeyKind::Table, true, "its hidden objects", "GameplayItem[]"},
         {"areas", TKeyKind::Table, true, "its areas and portals", "GameplayArea[]"},
         {"layers", TKeyKind::Table, false, "its image layers", "GameplayLayer[]"},
         {"particles", TKeyKind::Table, false, "its particle effects", "GameplayParticle[]"},
         {"sounds", TKeyKind::Table, false, "its ambient sound effects", "GameplaySound[]"}}});

// The sceneinfo keys the constructor reads for delays and the sound group.
nbDescriptionSchemaRegistrar const s_sceneInfoKeys({"Gameplay.sceneinfo", nullptr, "What every scene of the play screen shares.",
        {{"showareadelay", TKeyKind::Number, false, "between the position hints of two areas, ms"},
         {"showareapredelay", TKeyKind::Number, false, "before the first area's position hint, ms"},
         {"groupid", TKeyKind::Number, false, "volume group of the scenes' sound effects"}}});

}  // namespace
