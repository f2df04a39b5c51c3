/*
 * MinigameChest is a MinigameJigsaw whose pieces sit over a bottom picture, with an animated
 * bitmap shown over them once the puzzle is completed and a sound that plays as the finale starts.
 * PostChildrenInit reads these from the style's layers and soundend tables; any missing table sets
 * m_broken, after which Draw and OnTaskAnimate do nothing. StartFinale fades the bottom picture
 * out through m_bottomTransform, which Pause and Resume freeze and release along with the end
 * animation. The registrars at the end describe the same keys for the description checks.
 */
#include "game/minigames/minigamechest.h"

#include <memory>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/widgets/animatedbitmap.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// Source name passed to every LogError call here.
char const* const kSourceFile = "minigamechest";

using TablePtr = std::unique_ptr<TLuaTable>;

TDrawSpec const kIdentity;

}  // namespace

TWindow* MinigameChestDynamicCreate() { return new MinigameChest(); }

intptr_t MinigameChest::ClassId()
{
    // Function-local static, so the class is registered on the first call only and later calls
    // return the same id.
    static intptr_t const id = nbRegisterWindowClass("MinigameChest", &MinigameChestDynamicCreate);
    return id;
}

// m_bottomTransform is built from the sprite's draw spec, so it depends on m_bottomSprite being
// declared, and thus initialized, first.
MinigameChest::MinigameChest() : m_bottomSprite(TSprite::Create(0)), m_bottomTransform(m_bottomSprite->mDrawSpec) {}

MinigameChest::~MinigameChest() = default;

void MinigameChest::PostChildrenInit(TWindowStyle& style)
{
    // The base initializes first; if it already marked the game broken, the chest layers are not
    // read.
    MinigameJigsaw::PostChildrenInit(style);
    if (m_broken)
        return;

    // The three layer tables are used unconditionally below: without them
    // there is no chest to draw, so they are reported like the end sound.
    TablePtr layers(style.GetTable(str("layers")));
    // Guarded so a missing layers table yields its own message instead of a null dereference.
    TablePtr bottom(layers ? layers->GetTable("bottom") : nullptr);
    TablePtr animation(layers ? layers->GetTable("animation") : nullptr);
    // The first missing table in order wins: with no layers table, only that message is logged.
    char const* missing = !layers   ? "ERROR: No layers table for MinigameChest!"
                          : !bottom ? "ERROR: No bottom table in layers for MinigameChest!"
                          : !animation ? "ERROR: No animation table in layers for MinigameChest!"
                                       : nullptr;
    if (missing) {
        LogError(missing, str(kSourceFile), 38, true);
        m_broken = true;
        return;
    }

    // An empty or absent image leaves the sprite without a texture, though it is still positioned.
    str const image = bottom->GetString("image", str(""));
    if (image.length())
        m_bottomSprite->SetTexture(TTexture::Get(image, 0));
    // Hung from its top-left corner.
    m_bottomSprite->mDrawSpec.mCenter = TVec2(0.0f, 0.0f);
    m_bottomSprite->mDrawSpec.mFlags |= kDrawUseCenter;
    // Missing x or y default to 0, placing the picture at the window's top-left.
    m_bottomSprite->mDrawSpec.SetPosition(static_cast<float>(bottom->GetNumber("x", 0)),
                                          static_cast<float>(bottom->GetNumber("y", 0)));

    m_endAnimation = AnimatedBitmap::Create(animation.get());

    TablePtr soundEnd(style.GetTable(str("soundend")));
    // By this point the bottom picture and animation are already set up, but the game is still
    // marked broken.
    if (!soundEnd) {
        LogError("Cannot find soundend table for MinigameChest!", str(kSourceFile), 46, true);
        m_broken = true;
        return;
    }
    m_soundEnd = SoundEffect::Create(soundEnd.get());
}

void MinigameChest::Draw()
{
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // Begins 2D mode only if it is not already active, and ends it below only if this call began
    // it.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    // Order gives the layering: background, bottom picture, pieces, then the end animation on top.
    Minigame::Draw();
    m_bottomSprite->Draw(m_windowSpec, -1);
    DrawPieces(kIdentity);
    if (m_completed && m_endAnimation)
        m_endAnimation->Draw(m_windowSpec);
    if (opened)
        renderer->End2d();
}

bool MinigameChest::OnTaskAnimate()
{
    if (m_broken)
        return true;
    if (m_completed && m_endAnimation)
        m_endAnimation->Update();
    if (m_soundEnd)
        m_soundEnd->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
    return MinigameJigsaw::OnTaskAnimate();
}

void MinigameChest::Pause()
{
    MinigameJigsaw::Pause();
    nbPauseTransform(true, &m_bottomTransform);
    if (m_endAnimation)
        m_endAnimation->Pause();
}

void MinigameChest::Resume()
{
    MinigameJigsaw::Resume();
    nbPauseTransform(false, &m_bottomTransform);
    if (m_endAnimation)
        m_endAnimation->Resume();
}

void MinigameChest::StartFinale(bool skipped)
{
    // After completion, repeat calls do nothing, so the fade and sound start once.
    if (m_completed)
        return;
    MinigameJigsaw::StartFinale(skipped);
    // Fades the bottom picture from its current alpha to 0 over m_particleLength.
    nbRunSet(m_bottomTransform, {new TM_Alpha(m_particleLength, 0.0f, TM_Instruction::ms_useCurrent, 0,
                                              TM_Instruction::ms_introOutro, true)});
    if (m_soundEnd)
        m_soundEnd->Play(nullptr);
}

namespace {

using K = TKeyKind;

// Both tables are marked required, matching the checks in PostChildrenInit.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameChest", "MinigameJigsaw",
    "The piece-and-slot puzzle on a chest: a bottom picture that fades at the finale, an end animation and sound.",
    {{"layers", K::Table, true, "the bottom picture and the end animation", "MinigameChest.layers"},
     {"soundend", K::Table, true, "sound effect: plays as the finale starts", "SoundEffect"}}});

nbDescriptionSchemaRegistrar const s_layersKeys({
    "MinigameChest.layers", nullptr, "The chest's pictures.",
    {{"bottom", K::Table, true, "the picture between the background and the pieces", "MinigameChest.bottom"},
     {"animation", K::Table, true, "an animated bitmap shown over the pieces from the finale on",
      "AnimatedBitmap.bitmap"}}});

// All three keys are optional, matching the defaults of an empty string and 0 used in
// PostChildrenInit.
nbDescriptionSchemaRegistrar const s_bottomKeys({
    "MinigameChest.bottom", nullptr, "The bottom picture; it fades out over the finale.",
    {{"image", K::String, false, "the image file"},
     {"x", K::Number, false, "left edge in the window, pixels"},
     {"y", K::Number, false, "top edge in the window, pixels"}}});

}  // namespace
