/*
 * MapTravel builds the journey's regional map, its moving marker and optional decoration layers
 * from a description table, then drives them with transforms. Its owner fades the map in with
 * StartCrossfade, fades the layers in or out, and runs StartTravelAnimation. Each Start call that
 * takes a Callback stores it in the single m_pending slot, so a later start replaces an earlier
 * one; ReportCompletion calls it when that queue ends. Update advances the bitmaps and restarts
 * the marker's rocking loop. SetPaused freezes transforms, bitmaps and sound together.
 */
#include "framework/adventure/maptravel.h"

#include "framework/adventure/mapprogress.h"
#include "framework/adventure/mapscript.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/audio/audiomanager.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// A bitmap from the description's table under key; null without one.
std::shared_ptr<AnimatedBitmap> BitmapFrom(TLuaTable* description, char const* key)
{
    // The returned table is owned here and is deleted once Create has read it.
    TLuaTable* table = description->GetTable(key);
    if (!table)
        return nullptr;
    std::shared_ptr<AnimatedBitmap> bitmap = AnimatedBitmap::Create(table);
    delete table;
    return bitmap;
}

}  // namespace

MapTravel::MapTravel(TLuaTable* description)
    : m_marker(TSprite::Create(0)),
      m_map(TSprite::Create(0)),
      m_mapTransform(m_mapSpec),
      m_markerPositionTransform(m_markerPosition),
      m_layerTransform(m_layerSpec),
      m_markerMotionTransform(m_markerMotion)
{
    // Durations are in milliseconds, and a missing key gives 0.
    m_travelTime = LuaBind::ToUnsigned(description->GetNumber("traveltime", 0));
    m_travelDelay = LuaBind::ToUnsigned(description->GetNumber("traveldelaytime", 0));
    m_layerFadeTime = LuaBind::ToUnsigned(description->GetNumber("layerfadetime", 0));
    m_travelMargin = LuaBind::ToUnsigned(description->GetNumber("spacetravelx", 0));
    m_soundFadeTime = LuaBind::ToUnsigned(description->GetNumber("soundfade", 0));
    m_soundGroup = LuaBind::ToUnsigned(description->GetNumber("soundgroupid", 0));

    // Everything starts hidden: the map stays transparent until StartCrossfade, the marker waits
    // off-screen at x -1000 until the travel animation moves it, and the layers stay transparent
    // until they are faded in.
    m_mapSpec.mAlpha = 0.0f;
    m_markerPositionTransform.SetX(-1000.0f);
    m_layerSpec.mAlpha = 0.0f;

    // The regional map of the journey from the previous location.
    str name;
    // The zero-based index fills the format; for example, "map%02d.png" with index 2 gives
    // "map02.png". A bad format is logged under "Regional map" and leaves the map without a
    // texture.
    int const previous = static_cast<int>(PlayerProgress::CurrentLocation(true));
    str const format = description->GetString("map", str());
    if (format.length() && nbFormatNumberedName(format, previous, "Regional map", &name))
        m_map->SetTexture(TTexture::Get(name, 0));
    // A centre of (0, 0) with kDrawUseCenter anchors the map at its top-left corner.
    m_map->mDrawSpec.mCenter = TVec2(0, 0);
    m_map->mDrawSpec.mFlags |= kDrawUseCenter;

    // The destructor and StartTravelAnimation touch the sound only when m_soundId is nonzero, so
    // with no name or no manager the journey runs silently.
    str const sound = description->GetString("sound", str());
    if (sound.length() && AudioManager::m_instance)
        m_soundId = AudioManager::m_instance->Add(sound, false);

    TLuaTable* travel = description->GetTable("travel");
    // Construction stops here, leaving the marker without a texture and the three bitmaps null;
    // every later use of those bitmaps checks them first.
    if (!travel) {
        LogError("Cannot find table 'travel' for MapTravel!", str(__FILE__), __LINE__, true);
        return;
    }
    m_marker->SetTexture(TTexture::Get(travel->GetString("image", str()), 0));
    m_marker->mDrawSpec.mCenter = TVec2(static_cast<float>(travel->GetNumber("xcenter", 0)),
                                        static_cast<float>(travel->GetNumber("ycenter", 0)));
    m_marker->mDrawSpec.mFlags |= kDrawUseCenter;
    m_midpointX = static_cast<float>(travel->GetNumber("midpointx", 0));
    m_markerY = static_cast<float>(travel->GetNumber("y", 0));
    m_rockTime = LuaBind::ToUnsigned(travel->GetNumber("timesecondary", 0));
    m_bobDistance = static_cast<float>(travel->GetNumber("oscillateamount", 0));
    m_rockAmount = static_cast<float>(travel->GetNumber("rotateamount", 0));

    // The children come from the travel table, so they are read before it is deleted; background
    // and foreground come from the top-level description.
    m_children = BitmapFrom(travel, "children");
    m_background = BitmapFrom(description, "background");
    m_foreground = BitmapFrom(description, "foreground");
    delete travel;
}

MapTravel::~MapTravel()
{
    // This restores the volume group that StartTravelAnimation faded under this object, then
    // removes the sound.
    if (m_soundId && AudioManager::m_instance) {
        AudioManager::m_instance->PutGroupFadeBack(static_cast<int>(m_soundGroup), this);
        AudioManager::m_instance->Delete(m_soundId, false);
    }
}

void MapTravel::Update()
{
    if (m_paused)
        return;
    // While paused nothing advances, and a pending rocking restart waits too. The restart runs
    // here on the next unpaused update, not inside CallbackRestartSecondary.
    for (AnimatedBitmap* bitmap : {m_children.get(), m_background.get(), m_foreground.get()})
        if (bitmap)
            bitmap->Update();
    if (m_restart) {
        m_restart = false;
        StartRocking();
    }
}

void MapTravel::StartRocking()
{
    float const r = m_rockAmount;
    float const o = m_bobDistance;
    unsigned int const t = m_rockTime;
    // For example, with t = 800 the rotation turns out over 0–400 ms and back over 400–800 ms,
    // while the bob moves across in 800 ms. A zero amount leaves that instruction out as nullptr,
    // and a full cycle of two legs lasts 2t.
    unsigned int const half = t / 2;
    // One leg: turned to one side and back while bobbing across; the
    // second leg mirrors the first.
    auto leg = [&](float sign) {
        TVec3 const rest(0, 0, 0);
        TVec3 const turned(sign * r, sign * r, sign * r);
        return nbInstructionSet(
            {r != 0 ? new TM_Rotate(half, turned, rest, 0, TM_Instruction::ms_none, true) : nullptr,
             r != 0 ? new TM_Rotate(half, rest, turned, half, TM_Instruction::ms_none, true) : nullptr,
             o != 0 ? new TM_Move(t, TVec2(0, -sign * o), TVec2(0, sign * o), false, 0, TM_Instruction::ms_introOutro,
                                  true)
                    : nullptr});
    };
    // The closing callback sets m_restart again, so the motion loops for as long as either amount
    // is nonzero.
    nbAddQueue(&m_markerMotionTransform, leg(1.0f), leg(-1.0f),
               new TM_TransformCallback{this, &CallbackRestartSecondary});
}

// Only the map is drawn here. The marker and layers come in PostDraw, so anything drawn between
// the two calls lies over the map and under the marker.
void MapTravel::Draw() { m_map->Draw(m_mapSpec, -1); }

void MapTravel::PostDraw()
{
    // Combining with m_mapSpec makes the layers and the marker follow the map's alpha. The
    // children take the marker's own draw spec on top, so they follow its centre and rocking.
    // Drawing runs from back to front: background, marker, children, foreground.
    TDrawSpec const layers = m_layerSpec.Combine(m_mapSpec);
    TDrawSpec const marker = m_markerMotion.Combine(m_markerPosition.Combine(m_mapSpec));
    if (m_background)
        m_background->Draw(layers);
    m_marker->Draw(marker, -1);
    if (m_children)
        m_children->Draw(m_marker->mDrawSpec.Combine(marker));
    if (m_foreground)
        m_foreground->Draw(layers);
}

void MapTravel::SetPaused(bool paused)
{
    // The flag stops Update. The sound is paused or resumed only once StartTravelAnimation has
    // begun playing it.
    m_paused = paused;
    nbPauseTransforms(paused,
                      {&m_mapTransform, &m_markerPositionTransform, &m_layerTransform, &m_markerMotionTransform});
    for (AnimatedBitmap* bitmap : {m_children.get(), m_background.get(), m_foreground.get()})
        if (bitmap) {
            if (paused)
                bitmap->Pause();
            else
                bitmap->Resume();
        }
    if (m_soundPlaying && AudioManager::m_instance) {
        if (paused)
            AudioManager::m_instance->Pause(m_soundId);
        else
            AudioManager::m_instance->Resume(m_soundId);
    }
}

void MapTravel::Pause() { SetPaused(true); }
void MapTravel::Resume() { SetPaused(false); }

void MapTravel::StartCrossfade(unsigned int duration)
{
    // The fade starts from the current alpha, so a call during a fade continues from where it is.
    // No callback is reported.
    nbAddQueue(&m_mapTransform,
               nbInstructionSet({new TM_Alpha(duration, 1.0f, m_mapTransform.GetAlpha(), 0,
                                              TM_Instruction::ms_introOutro, true)}),
               nullptr, nullptr);
}

void MapTravel::FadeLayers(float to, Callback* done)
{
    // The slot is shared with StartTravelAnimation, so only the last started step reports.
    m_pending = done;
    nbAddQueue(&m_layerTransform,
               nbInstructionSet({new TM_Alpha(m_layerFadeTime, to, m_layerTransform.GetAlpha(), 0,
                                              TM_Instruction::ms_introOutro, true)}),
               nullptr, new TM_TransformCallback{this, &CallbackReportCompletion});
}

void MapTravel::StartFadeInLayers(Callback* done) { FadeLayers(1.0f, done); }
void MapTravel::StartFadeOutLayers(Callback* done) { FadeLayers(0.0f, done); }

unsigned int MapTravel::StartTravelAnimation(Callback* done)
{
    float const m = m_midpointX;
    float const width = m_marker->mTexture ? static_cast<float>(m_marker->mTexture->GetWidth()) : 0.0f;
    float const c = m_marker->mDrawSpec.mCenter.x;
    // Far enough to leave the screen on either side from the midpoint.
    float const offLeft = m + width - c;
    float const offRight = ms_screenWidth + c - m;
    float const d = offLeft >= offRight ? offLeft : offRight;
    float const s = static_cast<float>(m_travelMargin);
    TVec2 const start(m - d - s, m_markerY);
    TVec2 const middle(m, m_markerY);
    TVec2 const end(m + d + s, m_markerY);
    unsigned int const half = m_travelTime / 2;

    m_pending = done;
    // The first half eases into the midpoint. The second waits m_travelDelay and then eases out to
    // the far side. With a travel time of 2000 and a delay of 500, each half takes 1000 and the
    // call returns 2500.
    nbAddQueue(&m_markerPositionTransform,
               nbInstructionSet({new TM_Move(half, middle, start, false, 0, TM_Instruction::ms_outro, true)}),
               nbInstructionSet({new TM_Move(half, end, middle, false, m_travelDelay, TM_Instruction::ms_intro, true)}),
               new TM_TransformCallback{this, &CallbackReportCompletion});

    // Rocking begins on the next Update.
    if (m_bobDistance != 0 || m_rockAmount != 0)
        m_restart = true;

    if (m_soundId && AudioManager::m_instance) {
        // A fade the manager refuses is deleted here. m_soundPlaying lets SetPaused pause and
        // resume the sound.
        auto* fade = new FadeEffect(m_soundFadeTime, 0, 1.0f, 0.0f);
        if (!AudioManager::m_instance->AddGroupVolumeFadeEffect(static_cast<int>(m_soundGroup), fade, this))
            delete fade;
        AudioManager::m_instance->Play(m_soundId, nullptr);
        m_soundPlaying = true;
    }
    return m_travelTime + m_travelDelay;
}

void MapTravel::ReportCompletion(TM_Transform* transform)
{
    // The pointer is kept before the call and cleared only if the callback did not store a new
    // one, so a callback that starts the next step keeps its own pending callback.
    Callback* pending = m_pending;
    if (!pending)
        return;
    pending->Call(transform);
    if (m_pending == pending)
        m_pending = nullptr;
}

void MapTravel::CallbackReportCompletion(void* context, TM_Transform* transform)
{
    static_cast<MapTravel*>(context)->ReportCompletion(transform);
}

void MapTravel::CallbackRestartSecondary(void* context, TM_Transform*)
{
    auto* travel = static_cast<MapTravel*>(context);
    // The loop stops for good once both amounts are zero.
    if (travel->m_bobDistance != 0 || travel->m_rockAmount != 0)
        travel->m_restart = true;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// The keys listed here are the ones the constructor reads, the marker's keys being nested in the
// travel table.
nbDescriptionSchemaRegistrar const s_travelKeys({"Map.travel", nullptr, "One journey between two locations.",
        {{"traveltime", TKeyKind::Number, false, "the journey, ms"},
         {"traveldelaytime", TKeyKind::Number, false, "the pause before it, ms"},
         {"layerfadetime", TKeyKind::Number, false, "the layers' fade, ms"},
         {"spacetravelx", TKeyKind::Number, false, "the margin of the journey, pixels"},
         {"soundfade", TKeyKind::Number, false, "the sound's fade, ms"},
         {"soundgroupid", TKeyKind::Number, false, "the sound's volume group"},
         {"map", TKeyKind::String, false, "the journey's pictures, a file name pattern"},
         {"sound", TKeyKind::String, false, "the sound of the journey"},
         {"travel", TKeyKind::Table, false, "the moving marker: image, xcenter, ycenter, midpointx, y, timesecondary, oscillateamount, rotateamount"},
         {"background", TKeyKind::Table, false, "a decoration behind the marker", "AnimatedBitmap.bitmap"},
         {"foreground", TKeyKind::Table, false, "a decoration in front of the marker", "AnimatedBitmap.bitmap"}}});

}  // namespace
