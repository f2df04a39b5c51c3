/*
 * Wraps an AnimatedBitmap as a scene entity whose opacity sits in its own draw spec, driven by a
 * 2D transform. Activate and Deactivate either switch at once or run one alpha instruction over
 * fadetime. A fade-out ends through CallbackDeactivateComplete, which clears the bits and releases
 * the picture. The flags byte is the saved state, and SetSaveData reapplies it without fading.
 */
#include "framework/adventure/gameplaylayer.h"

#include "framework/adventure/gameplayinventory.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

// m_drawSpec is declared before m_transform, so the spec exists when the transform binds to it.
GameplayLayer::GameplayLayer(TLuaTable* table, TLuaTable* info)
    : GameplayEntity(table, info), m_bitmap(AnimatedBitmap::Create(table)), m_transform(m_drawSpec)
{
    // Without a layerinfo table fadetime stays 0.
    if (info)
        m_fadetime = LuaBind::ToUnsigned(info->GetNumber("fadetime", 0.0));
    Activate(false);
}

GameplayLayer::~GameplayLayer() = default;

void GameplayLayer::Update(unsigned int)
{
    if (IsActive())
        m_bitmap->Update();
}

void GameplayLayer::Draw(TDrawSpec const& parent)
{
    if (IsVisible())
        m_bitmap->Draw(m_drawSpec.Combine(parent));
}

void GameplayLayer::PostDraw(TDrawSpec const&) {}

void GameplayLayer::Pause()
{
    m_bitmap->Pause();
    nbPauseTransform(true, &m_transform);
}

void GameplayLayer::Resume()
{
    m_bitmap->Resume();
    nbPauseTransform(false, &m_transform);
}

void GameplayLayer::SetSaveData(unsigned char const* data)
{
    m_flags = data[0];
    if (m_flags & kVisible)
        Activate(false);
    else
        Deactivate(false);
}

void GameplayLayer::CancelFade()
{
    // The layer's transform carries only its fades: a fade-out still running
    // would otherwise hide the layer again when it ends.
    nbCancelTransform(m_transform);
}

void GameplayLayer::Fade(float target, bool notify)
{
    // Only a fade-out asks for the completion callback; the end of a fade-in changes nothing.
    nbRunSet(m_transform,
             {new TM_Alpha(m_fadetime, target, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true)},
             notify ? &CallbackDeactivateComplete : nullptr, this);
}

void GameplayLayer::Activate(bool fade)
{
    // Cancelling first stops a running fade-out from ending later and clearing the bits of a layer
    // that has just been reactivated.
    CancelFade();
    m_bitmap->LoadAssets();
    m_flags |= kActive | kVisible;
    // Without a transform manager no instruction could run, so the opacity is set directly.
    if (fade && TransformManager::m_instance)
        Fade(1.0f, false);
    else
        m_transform.SetAlpha(1.0f);
}

void GameplayLayer::Deactivate(bool fade)
{
    // Here too, without a manager the layer switches off at once instead of waiting for a fade
    // that would never end.
    if (fade && TransformManager::m_instance) {
        Fade(0.0f, true);
        return;
    }
    m_transform.SetAlpha(0.0f);
    m_flags &= static_cast<unsigned char>(~(kActive | kVisible));
    ReleaseAssets();
}

void GameplayLayer::CallbackDeactivateComplete(void* context, TM_Transform*)
{
    static_cast<GameplayLayer*>(context)->DeactivateComplete();
}

void GameplayLayer::DeactivateComplete()
{
    m_flags &= static_cast<unsigned char>(~(kActive | kVisible));
    ReleaseAssets();
}

void GameplayLayer::LoadAssets()
{
    m_bitmap->LoadAssets();
    // The frame clock may be absent, and is then left alone.
    if (DeltaTime* time = DeltaTime::m_instance)
        time->ResetTime();
}

void GameplayLayer::ReleaseAssets()
{
    m_bitmap->ReleaseAssets();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_layerKeys({"GameplayLayer", "AnimatedBitmap.bitmap", "An image layer of a scene (one entry of a scene's \"layers\"): an animated bitmap.",
        {}});

nbDescriptionSchemaRegistrar const s_layerInfoKeys({"Gameplay.layerinfo", nullptr, "What every layer of the play screen shares.",
        {{"fadetime", TKeyKind::Number, false, "fade-in and fade-out of a layer, ms"}}});

}  // namespace
