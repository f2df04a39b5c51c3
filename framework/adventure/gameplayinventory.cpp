/*
 * Builds one slot of the inventory bar from an item table and a shared info table, loads its
 * animated image with a collision mask and glow, and animates it through fading in, showing parts,
 * filling a progress bar, being picked up, dropped, used and moved. Every animation is a transform
 * set on one of four transforms (image, part fade, glow, progress). Actions that take a callback
 * store it in m_kept, and the completion handlers hand it back through CallKept. Update turns
 * per-frame requests into state, such as the pointer position, the particle locus and the rollover
 * glow, and Draw reads that state and the flags to pick a look. GetSaveData and SetSaveData pack
 * and restore the flags and shown parts in two bytes.
 */
#include "framework/adventure/gameplayinventory.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "framework/adventure/mapscript.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/widgets/maskcollisionsprite.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "framework/core/descriptionkeys.h"

namespace adventure {

unsigned int ReadUnsigned(TLuaTable const& table, char const* key, double defaultValue)
{
    return LuaBind::ToUnsigned(table.GetNumber(key, defaultValue));
}

unsigned int ReadUnsigned(TLuaTable const* table, char const* key)
{
    // A null table yields 0 without a lookup; otherwise the reference overload applies its default
    // of 0.
    return table ? ReadUnsigned(*table, key) : 0;
}

str ReadString(TLuaTable const* table, char const* key)
{
    return table ? table->GetString(key, str()) : str();
}

float ReadFloat(TLuaTable const* table, char const* key, double defaultValue)
{
    // With a null table the default comes back unchanged, so "progressbaralpha" reads 1.0 when the
    // info table is absent.
    return static_cast<float>(table ? table->GetNumber(key, defaultValue) : defaultValue);
}

str const& ActiveGlobalName()
{
    // A function-local static is built on first use and then shared by every frame step that calls
    // ParticlesDone.
    static str const name("gActive");
    return name;
}

void SetParticlesActive(TLuaParticleSystem& system, bool active)
{
    // An effect without a script is left untouched, and ParticlesDone then treats it as over once
    // its particles are gone.
    if (TScript* script = system.GetScript())
        script->SetGlobalNumber(ActiveGlobalName(), active ? 1.0 : 0.0);
}

bool ParticlesDone(TLuaParticleSystem& system)
{
    // A freshly started effect with no particles yet is kept alive as long as its script still
    // reads gActive as nonzero.
    if (system.GetParticleCount() != 0)
        return false;
    TScript* script = system.GetScript();
    return !script || script->GetGlobalNumber(ActiveGlobalName()) == 0.0;
}

void UpdateParticles(TLuaParticleSystem*& system, unsigned int elapsed)
{
    if (!system)
        return;
    // Clamped before the cast so a huge unsigned step cannot wrap to a negative int; 3000000000
    // becomes 2147483647.
    system->Update(elapsed > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(elapsed));
    // The pointer is taken by reference so the owner's member becomes null after the delete, and
    // Draw and StartParticleSystem then see no effect.
    if (ParticlesDone(*system)) {
        delete system;
        system = nullptr;
    }
}

}  // namespace adventure

namespace {

using adventure::ReadFloat;
using adventure::ReadString;
using adventure::ReadUnsigned;

// The one ease value passed to every instruction this file starts.
float const kSmooth = TM_Instruction::ms_introOutro;

std::shared_ptr<TTexture> NamedTexture(str const& name)
{
    // An empty key yields a null texture without a lookup, so a missing bar image leaves that
    // piece blank.
    return name.length() ? TTexture::Get(name, 0) : nullptr;
}

// A bar piece: drawn from its top-left corner, which lies at (x, y) from the
// image's centre.
std::shared_ptr<TSprite> BarPiece(std::shared_ptr<TTexture> texture, float x, float y)
{
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, std::move(texture));
    sprite->mDrawSpec.mFlags |= kDrawUseCenter;
    sprite->mDrawSpec.mCenter = TVec2(0, 0);
    sprite->mDrawSpec.SetPosition(x, y);
    return sprite;
}

float TextureWidth(std::shared_ptr<TSprite> const& sprite)
{
    // A piece with no texture counts as 0 wide, so the left frame then sits at exactly -half.
    return sprite->mTexture ? static_cast<float>(sprite->mTexture->GetWidth()) : 0.0f;
}

}  // namespace

GameplayInventory::GameplayInventory(TLuaTable* table, TLuaTable* info)
{
    // Either table may be null: strings then read empty and numbers 0.
    m_name = ReadString(table, "name");
    m_displayName = ReadString(table, "actualname");
    m_eventName = ReadString(table, "event");
    m_imageName = ReadString(table, "image");
    m_partCount = ReadUnsigned(table, "partcount");

    m_maskSuffix = ReadString(info, "imagemask");
    m_particleName = ReadString(info, "particles");
    m_minWidth = ReadUnsigned(info, "minwidth");
    m_timeToUse = ReadUnsigned(info, "timetouse");
    m_rotateToUse = ReadFloat(info, "rotatetouse");
    m_timeUnequip = ReadUnsigned(info, "timeunequip");
    m_timeEquip = ReadUnsigned(info, "timeequip");
    m_scaleEquip = ReadFloat(info, "scaleequip");
    m_timeVisible = ReadUnsigned(info, "timevisible");
    m_timeFadePart = ReadUnsigned(info, "timefadepart");
    m_timeToMove = ReadUnsigned(info, "timetomove");
    m_silhouetteAlpha = ReadFloat(info, "silhouettealpha");
    m_timeRolloverGlow = ReadUnsigned(info, "timerolloverglow");
    m_timeRolloverOffset = ReadUnsigned(info, "timerolloveroffset");
    m_rolloverOffset = TVec2(ReadFloat(info, "offsetrolloverx"), ReadFloat(info, "offsetrollovery"));
    m_rolloverRestOffset = TVec2(ReadFloat(info, "offsetrolloverstartx"), ReadFloat(info, "offsetrolloverstarty"));
    m_offsetAlpha = ReadFloat(info, "offsetalpha");
    m_barWidth = ReadFloat(info, "barwidth");
    m_fillTime = ReadUnsigned(info, "filltime");
    m_progressTooltip = ReadString(info, "progressbaritemtooltip");
    float const barY = ReadFloat(info, "bary");
    // The fill row is placed relative to the frame row, not to the slot.
    float const fillY = barY + ReadFloat(info, "barfilly");

    m_glow = TSprite::Create(0);
    m_glow->mDrawSpec.mFlags |= kDrawUseCenter;
    m_glow->mDrawSpec.SetPosition(m_rolloverRestOffset.x, m_rolloverRestOffset.y);
    // The glow starts invisible at its rest offset; only the rollover animation in Update moves it
    // and fades it in.
    m_glow->mDrawSpec.mAlpha = 0;
    m_glowTransform = std::make_unique<TM_Transform2D>(m_glow->mDrawSpec);
    m_image = TAnimatedSprite::Create(0);
    m_imageTransform = std::make_unique<TM_Transform2D>(m_image->mDrawSpec);
    m_mask = std::make_shared<MaskCollisionSprite>();
    m_mask->mDrawSpec.mFlags |= kDrawUseCenter;
    m_locus.m_size = 2;
    m_size.m_size = 2;

    // The centre pieces start at -half and the right cap at +half, while the left cap sits its own
    // width further left. With barwidth 100 and an 8-pixel left texture, x is -58, -50 and 50.
    float const half = m_barWidth / 2;
    char const* const names[6] = {"frameleft", "framecenter", "frameright", "fillleft", "fillcenter", "fillright"};
    for (int i = 0; i < 6; ++i)
        m_bar[i] = BarPiece(NamedTexture(ReadString(info, names[i])), 0, i < 3 ? barY : fillY);
    for (int row = 0; row < 6; row += 3) {
        // This overwrites the x translation that BarPiece set to 0.
        m_bar[row]->mDrawSpec.mMatrix.m[2][0] = -half - TextureWidth(m_bar[row]);
        m_bar[row + 1]->mDrawSpec.mMatrix.m[2][0] = -half;
        m_bar[row + 2]->mDrawSpec.mMatrix.m[2][0] = half;
    }

    // This is the only key with a nonzero default: the bar is fully opaque unless the table says
    // otherwise.
    m_progressSpec.mAlpha = ReadFloat(info, "progressbaralpha", 1.0);
    if (m_partCount == 0)
        LogError(str::getFormatted("Inventory '%s' has no parts; its bar shows it complete.", m_name.c_str()).c_str(),
                 str(__FILE__), __LINE__, false);
    // Starts the fill toward found/count, which is 0 for a new inventory with parts and 1 (full,
    // then faded) for one without.
    UpdateProgressBar();
}

GameplayInventory::~GameplayInventory()
{
    // The particle effect is held by raw pointer and owned here; the locus and size it reads are
    // members of this object.
    delete m_particles;
}

// --- Assets ---

bool GameplayInventory::CreateTextures()
{
    // This does nothing until LoadAssets has set m_assetsLoaded, so a call after ReleaseAssets
    // builds nothing.
    if (!m_assetsLoaded)
        return true;
    std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(m_imageName, str(), str());
    m_image->SetTexture(animation);
    str const maskName = m_imageName + m_maskSuffix;
    // The mask is only looked up once the image has loaded; its name is the image name followed by
    // the suffix.
    std::shared_ptr<TTexture> maskTexture = animation ? NamedTexture(maskName) : nullptr;
    bool built = false;
    if (animation && maskTexture) {
        std::shared_ptr<TTexture> glow;
        // On failure the image texture is cleared, so the next LoadAssets sees no texture and
        // tries again.
        if (!m_mask->CreateCollisionMaskAndHilite(glow, maskTexture, animation, 0, TColor32(0xFFFFFFFFu))) {
            m_image->SetTexture(nullptr);
            LogError("CreateCollisionMaskAndHilite failed.", str(__FILE__), __LINE__, false);
            return false;
        }
        m_glow->SetTexture(glow);
        // The glow is centred on its own middle, floored: a 61x40 glow gets centre (30, 20).
        if (glow)
            m_glow->mDrawSpec.mCenter = TVec2(std::floor(static_cast<float>(glow->GetWidth()) * 0.5f),
                                              std::floor(static_cast<float>(glow->GetHeight()) * 0.5f));
        built = true;
    } else if (!m_missingReported) {
        // A missing file stays missing: retrying on every tick would only
        // keep the screens from being redrawn. The inventory goes on without
        // the missing picture (and without a mask nothing hits it).
        m_missingReported = true;
        // The report names the mask when the image loaded, and the image when it did not.
        str const missing = animation ? maskName : m_imageName;
        LogError(str::getFormatted("Inventory '%s' cannot load '%s'.", m_name.c_str(), missing.c_str()).c_str(),
                 str(__FILE__), __LINE__, false);
    }
    if (animation) {
        TPoint const reg = animation->GetRegistrationPoint();
        // The mask centre takes the registration point only when the mask was built; otherwise the
        // mask keeps its old centre.
        if (built)
            m_mask->mDrawSpec.mCenter = TVec2(static_cast<float>(reg.x), static_cast<float>(reg.y));
        // Frame 0's size, clamped at 0, sets the transform's size and the particle size as half
        // extents. A 120x80 frame gives m_size (60, 40).
        TAnimFrame const* whole = animation->GetFrame(0);
        unsigned int const w = whole ? static_cast<unsigned int>(std::max(whole->mW, 0)) : 0;
        unsigned int const h = whole ? static_cast<unsigned int>(std::max(whole->mH, 0)) : 0;
        m_imageTransform->m_width = w;
        m_imageTransform->m_height = h;
        m_size.m_value.x = static_cast<float>(w) * 0.5f;
        m_size.m_value.y = static_cast<float>(h) * 0.5f;
    }
    // The part list is sized only while empty, so shown parts survive ReleaseAssets followed by
    // LoadAssets. A failed load that leaves the list empty is sized on a later call.
    if (m_partSet.empty()) {
        // Frames 0 and 1 are the whole object and the holder; an image with
        // fewer frames has no parts.
        int const frames = m_image->GetNumFrames();
        // An image of 7 frames gives 5 parts; 2 frames or fewer give none.
        m_partSet.assign(frames > 2 ? static_cast<size_t>(frames - 2) : 0, false);
    }
    return true;
}

void GameplayInventory::LoadAssets()
{
    m_assetsLoaded = true;
    // A loaded image is not rebuilt. Only a false result from CreateTextures raises the window
    // manager's m_texturesLost, and a missing file returns true.
    if (m_image->mTexture || CreateTextures())
        return;
    if (WindowManager* tick = WindowManager::m_instance)
        tick->m_texturesLost = true;
}

void GameplayInventory::ReleaseAssets()
{
    // m_partSet and the flags stay, so a later LoadAssets restores the same look.
    m_image->SetTexture(nullptr);
    m_mask->Clear();
    m_assetsLoaded = false;
}

// --- Entering and leaving the bar ---

void GameplayInventory::Activate(Callback* callback, bool animated)
{
    // The flag is set and the assets load even without animation; in that case the callback is
    // neither stored nor called.
    m_flags |= kActive;
    LoadAssets();
    if (!animated)
        return;
    m_kept = callback;
    // The image is set to alpha 0 so the fade over m_timeVisible always starts from invisible.
    m_imageTransform->SetAlpha(0);
    nbRunSet(*m_imageTransform, {new TM_Alpha(m_timeVisible, 1.0f, TM_Instruction::ms_useCurrent, 0, kSmooth, true)},
             &CallbackActivateComplete, this);
    // The effect starts with gActive at 1; CallbackActivateComplete turns it off so
    // UpdateParticles deletes the effect once its particles die out.
    StartParticleSystem();
}

void GameplayInventory::Deactivate()
{
    // The particle effect is not stopped here; UpdateParticles still runs it down, but Draw no
    // longer draws it.
    m_flags &= static_cast<unsigned char>(~kActive);
    ReleaseAssets();
}

void GameplayInventory::StartParticleSystem()
{
    // Any running effect is replaced and deleted.
    delete m_particles;
    m_particles = new TLuaParticleSystem(nullptr);
    // The effect is given the addresses of m_locus and m_size, so Update's and the move handlers'
    // changes to them reach the particle script.
    m_particles->RegisterDataSource(str("dLocus"), &m_locus);
    m_particles->RegisterDataSource(str("dSize"), &m_size);
    m_particles->Init(m_particleName);
    adventure::SetParticlesActive(*m_particles, true);
}

void GameplayInventory::CallKept(TM_Transform* transform)
{
    // Forgotten before the call, so a callback that starts another animation
    // of this inventory keeps the callback it hands over.
    Callback* kept = m_kept;
    m_kept = nullptr;
    if (kept)
        kept->Call(transform);
}

void GameplayInventory::CallbackActivateComplete(void* context, TM_Transform* transform)
{
    auto* self = static_cast<GameplayInventory*>(context);
    self->CallKept(transform);
    // Emission is switched off after the callback has run.
    if (self->m_particles)
        adventure::SetParticlesActive(*self->m_particles, false);
}

// --- Parts and progress ---

void GameplayInventory::ActivatePart(unsigned int part, bool count)
{
    // Parts are numbered from 1 to the frame-derived count; 0 or a larger number is reported and
    // nothing is shown, but count still increments the found total.
    if (part < 1 || part > m_partSet.size()) {
        LogError(str::getFormatted("Inventory '%s' has no part %u.", m_name.c_str(), part).c_str(), str(__FILE__),
                 __LINE__, false);
    } else {
        // Only the first part of a batch starts the fade. Parts added while it runs join it and
        // share m_partSpec's alpha, so they finish together.
        if (m_fadingParts.empty()) {
            m_partSpec.mAlpha = 0;
            nbRunSet(m_partTransform, {new TM_Alpha(m_timeFadePart, 1.0f, 0.0f, 0, kSmooth, true)},
                     &CallbackPartFadeComplete, this);
        }
        // Stored from 0: part 3 is entry 2 and is drawn from frame 4.
        m_partSet[part - 1] = true;
        m_fadingParts.push_back(part - 1);
    }
    if (count) {
        ++m_partsFound;
        UpdateProgressBar();
    }
}

void GameplayInventory::CallbackPartFadeComplete(void* context, TM_Transform* transform)
{
    static_cast<GameplayInventory*>(context)->PartFadeComplete(transform);
}

void GameplayInventory::PartFadeComplete(TM_Transform*)
{
    // The whole batch settles together. Completion needs every entry shown, and all_of on an empty
    // list is true.
    m_fadingParts.clear();
    if (std::all_of(m_partSet.begin(), m_partSet.end(), [](bool shown) { return shown; }))
        m_flags |= kComplete;
}

void GameplayInventory::UpdateProgressBar()
{
    // Without parts there is nothing to wait for: the bar reads full.
    AnimateFill(m_partCount ? static_cast<float>(m_partsFound) / static_cast<float>(m_partCount) : 1.0f);
}

void GameplayInventory::AnimateFill(float fraction)
{
    // The fill is the progress transform's x translation, which DrawProgressBar reads as a pixel
    // width: 0.75 with a 200-pixel bar gives 150.
    nbRunSet(m_progressTransform, {new TM_Move(m_fillTime, TVec2(fraction * m_barWidth, 0),
                                               TM_Instruction::ms_useCurrentTVec2, false, 0, kSmooth, true)});
    // Only an exactly full bar fades out, over the same time as the fill.
    if (fraction == 1.0f)
        nbRunSet(m_progressTransform,
                 {new TM_Alpha(m_fillTime, 0.0f, TM_Instruction::ms_useCurrent, 0, kSmooth, true)});
}

// --- Frame step ---

void GameplayInventory::Update(unsigned int elapsed)
{
    // The image tracks the pointer only while it is both equipped and following, and only when the
    // settings object exists.
    if ((m_flags & kEquipped) && (m_flags & kFollows) && Settings::m_instance) {
        TPoint const pointer = Settings::m_instance->m_mousePosition;
        m_imageTransform->SetX(static_cast<float>(pointer.x));
        m_imageTransform->SetY(static_cast<float>(pointer.y));
    }
    // While a move runs, the particle locus follows the image; otherwise it is only set by
    // SetPosition and the move's completion.
    if (m_flags & kMoving) {
        m_locus.m_value.x = m_imageTransform->GetX();
        m_locus.m_value.y = m_imageTransform->GetY();
    }
    adventure::UpdateParticles(m_particles, elapsed);

    // The glow animation restarts only when the request changes. The request is cleared below, so
    // a hover must be reported every step, and the step after it stops, the glow drops back.
    if (m_rolloverRequest != m_rolloverShown) {
        bool const up = m_rolloverRequest;
        // The running glow set is cancelled so a lift and a drop never run together.
        nbCancelTransform(*m_glowTransform);
        nbRunSet(*m_glowTransform,
                 {new TM_Move(m_timeRolloverOffset, up ? m_rolloverOffset : m_rolloverRestOffset,
                              TM_Instruction::ms_useCurrentTVec2, false, 0, kSmooth, true),
                  new TM_Alpha(m_timeRolloverGlow, up ? 1.0f : 0.0f, TM_Instruction::ms_useCurrent, 0, kSmooth, true)});
        m_rolloverShown = up;
    }
    m_rolloverRequest = false;
}

// --- Drawing ---

void GameplayInventory::DrawFrame(int frame, TDrawSpec const& spec)
{
    // The shared sprite keeps the last frame set; every draw chooses its frame first.
    m_image->SetCurrentFrame(frame);
    m_image->Draw(spec);
}

void GameplayInventory::DrawBlack(TDrawSpec const& spec, float factor)
{
    TDrawSpec& own = m_image->mDrawSpec;
    // The image's alpha is multiplied and not restored here; callers save and restore it. Only the
    // colour is reset.
    own.mAlpha *= factor;
    own.mColor = TColor{0, 0, 0, 1};
    DrawFrame(0, spec);
    own.mColor = TColor{1, 1, 1, 1};
}

void GameplayInventory::DrawGlow(TDrawSpec const& spec)
{
    // The glow is drawn under the image's own spec combined with the caller's, so it moves and
    // scales with the image; its own translation is the lift offset.
    m_glow->Draw(m_image->mDrawSpec.Combine(spec));
}

void GameplayInventory::DrawParts(TDrawSpec const& spec)
{
    TDrawSpec& own = m_image->mDrawSpec;
    // Parts are drawn from the last to the first, so lower-numbered parts land on top: with 3
    // parts the frames drawn are 4, 3, 2.
    for (size_t p = m_partSet.size(); p >= 1; --p) {
        if (!m_partSet[p - 1])
            continue;
        bool const fading =
            std::find(m_fadingParts.begin(), m_fadingParts.end(), static_cast<unsigned int>(p - 1)) !=
            m_fadingParts.end();
        // Only parts still fading borrow m_partSpec's alpha; the image's alpha is restored after
        // each part.
        float const alpha = own.mAlpha;
        if (fading)
            own.mAlpha = m_partSpec.mAlpha;
        DrawFrame(static_cast<int>(p + 1), spec);
        own.mAlpha = alpha;
    }
}

void GameplayInventory::DrawProgressBar(TDrawSpec const& spec)
{
    TDrawSpec const& own = m_image->mDrawSpec;
    // The bar is drawn under the image's spec, and its alpha is scaled by the progress alpha so
    // the fade-out at full takes effect.
    TDrawSpec bar = own.Combine(spec);
    bar.mAlpha *= m_progressSpec.mAlpha;
    TRect const left = m_bar[0]->GetRect(own);
    TRect const right = m_bar[2]->GetRect(own);
    // The rectangle, read under the image's own spec without the caller's, runs from the left
    // cap's top-left to the right cap's bottom-right.
    m_progressRect = TRect{left.left, left.top, right.right, right.bottom};

    float const fill = m_progressSpec.mMatrix.m[2][0];
    m_bar[0]->Draw(bar);
    // The fill's left cap appears only once there is some progress.
    if (fill > 0)
        m_bar[3]->Draw(bar);
    // Centre pieces are tiled once per pixel column. The fill centre covers each column below the
    // fill, so a fill of 37.5 colours columns 0 to 37.
    for (int i = 0; static_cast<float>(i) < m_barWidth; ++i) {
        TDrawSpec const column = TDrawSpec(TVec2(static_cast<float>(i), 0)).Combine(bar);
        m_bar[1]->Draw(column);
        if (static_cast<float>(i) < fill)
            m_bar[4]->Draw(column);
    }
    m_bar[2]->Draw(bar);
    // The fill's right cap appears only when the fill equals the bar width exactly, which is at
    // the end of the fill animation.
    if (fill == m_barWidth)
        m_bar[5]->Draw(bar);
}

void GameplayInventory::Draw(TDrawSpec const& spec)
{
    if (!(m_flags & kActive))
        return;
    // The lifted spec is the caller's spec shifted by the glow's current translation, which the
    // rollover animates between the rest and the lift offsets.
    TDrawSpec const lifted =
        TDrawSpec(TVec2(m_glow->mDrawSpec.mMatrix.m[2][0], m_glow->mDrawSpec.mMatrix.m[2][1])).Combine(spec);
    TDrawSpec& own = m_image->mDrawSpec;
    float const alpha = own.mAlpha;
    bool particles = true;
    // Hint look: glow, a shadow at the slot, the holder lifted, then a second silhouette at alpha
    // times offsetalpha times silhouettealpha (1 x 0.5 x 0.4 gives 0.2), then the parts. It has no
    // particles.
    if (m_hintLook) {
        DrawGlow(spec);
        DrawBlack(spec, m_offsetAlpha);  // the shadow at the slot
        DrawFrame(1, lifted);            // still at the shadow's alpha
        DrawBlack(lifted, m_silhouetteAlpha);
        own.mAlpha = alpha;
        DrawParts(lifted);
        particles = false;
    } else if (m_flags & kEquipped) {
        DrawFrame(0, spec);
    } else if (m_flags & kComplete) {
        DrawGlow(spec);
        DrawBlack(spec, m_offsetAlpha);
        own.mAlpha = alpha;
        DrawFrame(0, lifted);
    } else {
        // Collecting: the holder, a black silhouette at silhouettealpha, then the parts found.
        DrawFrame(1, spec);
        DrawBlack(spec, m_silhouetteAlpha);
        own.mAlpha = alpha;
        DrawParts(spec);
    }
    if (particles && m_particles)
        m_particles->Draw(TVec3(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1], 0));
    // The progress bar is hidden while equipped and once its alpha has reached 0.
    if (!(m_flags & kEquipped) && m_progressSpec.mAlpha != 0)
        DrawProgressBar(spec);
}

// --- Picking up, dropping, using, moving ---

void GameplayInventory::Equip()
{
    m_flags |= kEquipped;
    // Running image animations are cancelled so the scale-up starts from the current size. m_kept
    // is left untouched.
    nbCancelTransform(*m_imageTransform);
    nbRunSet(*m_imageTransform, {new TM_Scale(m_timeEquip, TVec3(m_scaleEquip, m_scaleEquip, m_scaleEquip),
                                              TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true)});
}

void GameplayInventory::Unequip(Callback* callback)
{
    // Ignored unless equipped; the callback is then neither stored nor called.
    if (!(m_flags & kEquipped))
        return;
    m_kept = callback;
    nbCancelTransform(*m_imageTransform);
    // The inventory returns to the home position at scale 1. kEquipped is cleared only when this
    // set completes.
    nbRunSet(*m_imageTransform,
             {new TM_Move(m_timeUnequip, m_homePosition, TM_Instruction::ms_useCurrentTVec2, false, 0, kSmooth, true),
              new TM_Scale(m_timeUnequip, TVec3(1, 1, 1), TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true)},
             &CallbackUnequipComplete, this);
}

void GameplayInventory::CallbackUnequipComplete(void* context, TM_Transform* transform)
{
    auto* self = static_cast<GameplayInventory*>(context);
    self->m_flags &= static_cast<unsigned char>(~kEquipped);
    self->CallKept(transform);
}

void GameplayInventory::Use(Callback* callback)
{
    m_kept = callback;
    // Set at once: used, no longer equipped. kActive stays set.
    m_flags = static_cast<unsigned char>((m_flags | kUsed) & ~kEquipped);
    nbCancelTransform(*m_imageTransform);
    float const r = m_rotateToUse;
    // Over m_timeToUse the image fades to 0, turns to m_rotateToUse on each axis and shrinks to 0.
    nbRunSet(*m_imageTransform,
             {new TM_Alpha(m_timeToUse, 0.0f, TM_Instruction::ms_useCurrent, 0, kSmooth, true),
              new TM_Rotate(m_timeToUse, TVec3(r, r, r), TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true),
              new TM_Scale(m_timeToUse, TVec3(0, 0, 0), TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true)},
             &CallbackUseComplete, this);
}

void GameplayInventory::CallbackUseComplete(void* context, TM_Transform* transform)
{
    static_cast<GameplayInventory*>(context)->CallKept(transform);
}

void GameplayInventory::MoveToPosition(int x, int y, Callback* callback, unsigned int delay)
{
    m_kept = callback;
    m_flags |= kMoving;
    // The home position changes at once, so an Unequip during the move flies to the new place.
    m_homePosition = TVec2(static_cast<float>(x), static_cast<float>(y));
    nbRunSet(
        *m_imageTransform,
        {new TM_Move(m_timeToMove, m_homePosition, TM_Instruction::ms_useCurrentTVec2, false, delay, kSmooth, true)},
        &CallbackMoveToPositionComplete, this);
}

void GameplayInventory::CallbackMoveToPositionComplete(void* context, TM_Transform* transform)
{
    auto* self = static_cast<GameplayInventory*>(context);
    // Settled before the call, so a move the callback starts keeps its bit.
    self->m_flags &= static_cast<unsigned char>(~kMoving);
    // The locus snaps to the exact target after the transform has settled.
    self->m_locus.m_value.x = self->m_homePosition.x;
    self->m_locus.m_value.y = self->m_homePosition.y;
    self->CallKept(transform);
}

void GameplayInventory::SetPosition(int x, int y)
{
    // The image and locus are placed at once, with no animation.
    m_homePosition = TVec2(static_cast<float>(x), static_cast<float>(y));
    m_imageTransform->SetX(m_homePosition.x);
    m_imageTransform->SetY(m_homePosition.y);
    m_locus.m_value.x = m_homePosition.x;
    m_locus.m_value.y = m_homePosition.y;
}

bool GameplayInventory::HitTest(TPoint const& point)
{
    // The mask's rectangle is taken under the image's own spec, not combined with any caller spec.
    return m_mask->GetRect(m_image->mDrawSpec).Contains(point);
}

void GameplayInventory::Pause()
{
    // Each transform listed by Transforms is paused.
    for (TM_Transform* t : Transforms())
        nbPauseTransform(true, t);
}

void GameplayInventory::Resume()
{
    for (TM_Transform* t : Transforms())
        nbPauseTransform(false, t);
}

std::array<TM_Transform*, 4> GameplayInventory::Transforms()
{
    // Image, part fade, glow, progress: the order noted where this is declared.
    return {m_imageTransform.get(), &m_partTransform, m_glowTransform.get(), &m_progressTransform};
}

// --- Saved record ---

void GameplayInventory::GetSaveData(std::vector<unsigned char>& data) const
{
    // Bit 7 is the active flag: only the first seven parts fit the record
    // (an eighth would make a used-up inventory read back as in the bar).
    unsigned char shown = (m_flags & kActive) ? 0x80 : 0x00;
    // Parts shown at bits 0 to 6: an active slot with parts 1 and 3 shown writes 0x85.
    for (size_t i = 0; i < m_partSet.size() && i < 7; ++i)
        if (m_partSet[i])
            shown |= static_cast<unsigned char>(1u << i);
    data.push_back(shown);
    // Only the low byte of the found count is kept, so 300 reads back as 44.
    data.push_back(static_cast<unsigned char>(m_partsFound & 0xFF));
}

void GameplayInventory::SetSaveData(unsigned char const* data)
{
    // Only one byte is read unless bit 7 is set; then a second byte must follow.
    unsigned char const shown = data[0];
    // A zero byte is a never-activated slot: the flags go back to following alone and the other
    // state is left as it is.
    if (shown == 0) {
        m_flags = kFollows;
        return;
    }
    if (!(shown & 0x80)) {
        // Used up: every part shown, the count full, out of the bar.
        m_flags = kUsed;
        m_partsFound = m_partCount;
        // The part list is sized by partcount here, not by the image's frames.
        m_partSet.assign(m_partCount, true);
        return;
    }
    // Activating without animation loads the assets, which sizes m_partSet from the frames if it
    // is still empty.
    Activate(nullptr, false);
    for (size_t i = 0; i < m_partSet.size(); ++i)
        m_partSet[i] = i < 8 && ((shown >> i) & 1u) != 0;
    m_partsFound = data[1];
    // A fully shown slot is complete and its bar hidden at once, with no fade-out.
    if (std::all_of(m_partSet.begin(), m_partSet.end(), [](bool s) { return s; })) {
        m_flags |= kComplete;
        m_progressSpec.mAlpha = 0;
    }
    // The fill then animates from its current position to found/count.
    UpdateProgressBar();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Registered during static initialisation: the base keys each inventory table may hold.
nbDescriptionSchemaRegistrar const s_inventoryBaseKeys({"GameplayInventoryBase", nullptr, "The keys every inventory of the bar reads.",
        {{"name", TKeyKind::String, false, "its name, by which items and areas name it"},
         {"actualname", TKeyKind::String, false, "the string-table name shown for it"},
         {"event", TKeyKind::String, false, "the event set off when it is complete"},
         {"image", TKeyKind::String, false, "its animated texture: frame 0 the whole object, 1 the holder, then frame P + 1 for part P; the mask is this name with inventoryinfo.imagemask after it"},
         {"partcount", TKeyKind::Number, false, "how many items fill it"}}});

// The keys of the shared info table, with units, read by the constructor.
nbDescriptionSchemaRegistrar const s_inventoryInfoBaseKeys({"GameplayInventoryBase.info", nullptr, "What every inventory of the bar shares.",
        {{"imagemask", TKeyKind::String, false, "suffix of an inventory's image name that names its collision mask"},
         {"particles", TKeyKind::String, false, "particle script played around a slot while it fades in, a file name"},
         {"minwidth", TKeyKind::Number, false, "the least width of a slot, pixels"},
         {"timetouse", TKeyKind::Number, false, "the use on an area, ms"},
         {"rotatetouse", TKeyKind::Number, false, "the turn while it is used, turns"},
         {"timeunequip", TKeyKind::Number, false, "the drop back into the slot, ms"},
         {"timeequip", TKeyKind::Number, false, "the pick-up, ms"},
         {"scaleequip", TKeyKind::Number, false, "its size while picked up, times"},
         {"timevisible", TKeyKind::Number, false, "the fade-in of a slot, ms"},
         {"timefadepart", TKeyKind::Number, false, "the fade-in of a found part, ms"},
         {"timetomove", TKeyKind::Number, false, "a move along the bar, ms"},
         {"silhouettealpha", TKeyKind::Number, false, "opacity of the silhouette, 0 to 1"},
         {"timerolloverglow", TKeyKind::Number, false, "the rollover glow, ms"},
         {"timerolloveroffset", TKeyKind::Number, false, "the rollover lift, ms"},
         {"offsetrolloverx", TKeyKind::Number, false, "the rollover lift, pixels"},
         {"offsetrollovery", TKeyKind::Number, false, "the rollover lift, pixels"},
         {"offsetrolloverstartx", TKeyKind::Number, false, "the rest offset, pixels"},
         {"offsetrolloverstarty", TKeyKind::Number, false, "the rest offset, pixels"},
         {"offsetalpha", TKeyKind::Number, false, "opacity of the lifted copy, 0 to 1"},
         {"barwidth", TKeyKind::Number, false, "width of the progress bar, pixels"},
         {"filltime", TKeyKind::Number, false, "the progress bar's fill, ms"},
         {"bary", TKeyKind::Number, false, "the progress bar below the slot, pixels"},
         {"barfilly", TKeyKind::Number, false, "the fill below the bar's top, pixels"},
         {"progressbaralpha", TKeyKind::Number, false, "opacity of the progress bar, 0 to 1"},
         {"progressbaritemtooltip", TKeyKind::String, false, "the string-table name of the progress bar's tool tip"},
         {"frameleft", TKeyKind::String, false, "an image of the progress bar, a file name"},
         {"framecenter", TKeyKind::String, false, "an image of the progress bar, a file name"},
         {"frameright", TKeyKind::String, false, "an image of the progress bar, a file name"},
         {"fillleft", TKeyKind::String, false, "an image of the progress bar, a file name"},
         {"fillcenter", TKeyKind::String, false, "an image of the progress bar, a file name"},
         {"fillright", TKeyKind::String, false, "an image of the progress bar, a file name"}}});

}  // namespace
