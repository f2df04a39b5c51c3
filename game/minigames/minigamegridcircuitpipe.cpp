/*
 * Reveals a pipe image by clipping its sprite's source rectangle to an extent held in the position
 * of a transform that is never drawn. Fill sets the starting extent and target from the edge the
 * water enters and runs one move on that transform. Update copies the extent into the rectangle;
 * for left and up fills it also shifts the sprite, so the revealed strip is drawn where it sits in
 * the image. When the move ends, CallbackFillComplete hands the transform to the callback given to
 * Fill and forgets it. Stop, Pause and Resume act only on that transform, and Reset only hides.
 */
#include "game/minigames/minigamegridcircuitpipe.h"

#include <cstring>

#include "framework/adventure/mapscript.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

str nbCircuitImageName(str const& format, unsigned int number, char const* what)
{
    char const* text = format.c_str();
    // A null, empty or '%'-free format is returned as it is, so one name can serve every pipe or
    // sensor.
    if (!text || !*text || !std::strchr(text, '%'))
        return format;
    str name;
    nbFormatNumberedName(format, static_cast<int>(number), what, &name);
    return name;
}

// m_revealSpec is declared before m_revealTransform, so it already exists when the transform is
// built on it.
MinigameGridCircuitPipe::MinigameGridCircuitPipe(TLuaTable* own, TLuaTable* shared, unsigned int number)
    : m_sprite(TSprite::Create(0)), m_revealTransform(m_revealSpec)
{
    m_revealSpec.mCenter = TVec2(0, 0);
    m_sprite->mDrawSpec.mCenter = TVec2(0, 0);
    // With a zero center and the source rectangle in use, the sprite draws only mSrcRect, placed
    // from its top-left corner.
    m_sprite->mDrawSpec.mFlags |= kDrawUseSrcRect | kDrawUseCenter;
    if (shared) {
        // Without a shared table the fill time is 0 and the image name stays empty, so LoadAssets
        // sets no texture.
        m_fillTime = LuaBind::ToUnsigned(shared->GetNumber("timefill", 0));
        m_imageName = nbCircuitImageName(shared->GetString("image", str("")), number, "MinigameGridCircuit pipe image");
    }
    if (own)
        m_position = TVec2(static_cast<float>(own->GetNumber("x", 0)), static_cast<float>(own->GetNumber("y", 0)));
    m_sprite->mDrawSpec.SetPosition(m_position.x, m_position.y);
}

MinigameGridCircuitPipe::~MinigameGridCircuitPipe() = default;

void MinigameGridCircuitPipe::LoadAssets()
{
    if (m_imageName.length())
        m_sprite->SetTexture(TTexture::Get(m_imageName, 0));
}

void MinigameGridCircuitPipe::Fill(int mode, Callback* callback, bool animate)
{
    m_active = true;
    // An earlier left or up fill may have shifted the sprite, so each fill puts it back at its own
    // position first.
    m_sprite->mDrawSpec.SetPosition(m_position.x, m_position.y);
    // Without a texture the pipe is 0 x 0: the fill still runs its time and
    // ends, so the water goes on past it.
    TTexture* texture = m_sprite->mTexture.get();
    int const w = texture ? static_cast<int>(texture->GetWidth()) : 0;
    int const h = texture ? static_cast<int>(texture->GetHeight()) : 0;
    float const fw = static_cast<float>(w);
    float const fh = static_cast<float>(h);

    if (!animate) {
        // Up mode with a zero extent makes Update set top to 0. For a 40 x 20 image the rectangle
        // stays {0, 0, 40, 20} and the position is unchanged.
        m_fillMode = kPipeFillUp;
        m_revealTransform.SetX(0);
        m_revealTransform.SetY(0);
        m_sprite->mDrawSpec.mSrcRect = TRect{0, 0, w, h};
        Update();
        return;
    }

    m_callback = callback;
    m_fillMode = mode;
    TVec2 start, target;
    TRect rect{};
    bool known = true;
    switch (mode) {
    case kPipeFillDown:
        start = TVec2(0, 0), target = TVec2(0, fh), rect = TRect{0, 0, w, 0};
        break;
    case kPipeFillRight:
        start = TVec2(0, 0), target = TVec2(fw, 0), rect = TRect{0, 0, 0, h};
        break;
    case kPipeFillLeft:
        // Left fill of a 40-wide image: x runs from 40 to 0. At x = 30 the rectangle is {30, 0,
        // 40, h}, drawn at position.x + 30, so the strip keeps its place in the pipe.
        start = TVec2(fw, 0), target = TVec2(0, 0), rect = TRect{w, 0, w, h};
        break;
    case kPipeFillUp:
        start = TVec2(0, fh), target = TVec2(0, 0), rect = TRect{0, h, w, h};
        break;
    default:
        known = false;
        break;
    }
    if (known) {
        m_revealTransform.SetX(start.x);
        m_revealTransform.SetY(start.y);
        m_sprite->mDrawSpec.mSrcRect = rect;
    }
    TM_Instruction* move = nullptr;
    if (known)
        move = new TM_Move(m_fillTime, target, TM_Instruction::ms_useCurrentTVec2, false, 0, TM_Instruction::ms_none,
                           true);
    // Completion comes back through CallbackFillComplete, with this pipe as its context.
    nbRunSet(m_revealTransform, {move}, &MinigameGridCircuitPipe::CallbackFillComplete, this);
    // Applied at once, so the first draw shows the empty starting rectangle rather than the
    // previous one.
    Update();
}

void MinigameGridCircuitPipe::Update()
{
    // A hidden pipe leaves its rectangle as the last fill left it.
    if (!m_active)
        return;
    int const x = LuaBind::ToInt(m_revealTransform.GetX());
    int const y = LuaBind::ToInt(m_revealTransform.GetY());
    TRect& rect = m_sprite->mDrawSpec.mSrcRect;
    switch (m_fillMode) {
    case kPipeFillDown:
        rect.bottom = y;
        break;
    case kPipeFillRight:
        rect.right = x;
        break;
    case kPipeFillLeft:
        rect.left = x;
        m_sprite->mDrawSpec.SetPosition(m_position.x + static_cast<float>(x), m_position.y);
        break;
    case kPipeFillUp:
        rect.top = y;
        m_sprite->mDrawSpec.SetPosition(m_position.x, m_position.y + static_cast<float>(y));
        break;
    default:
        break;
    }
}

void MinigameGridCircuitPipe::Draw(TDrawSpec const& spec)
{
    if (m_active)
        m_sprite->Draw(spec, -1);
}

void MinigameGridCircuitPipe::Stop()
{
    // Taking the transform out of the manager ends the move without its completion, so no callback
    // follows.
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Delete(&m_revealTransform);
}

// Only hides the pipe: a running move still ends and calls its callback.
void MinigameGridCircuitPipe::Reset() { m_active = false; }

void MinigameGridCircuitPipe::Pause() { nbPauseTransform(true, &m_revealTransform); }

void MinigameGridCircuitPipe::Resume() { nbPauseTransform(false, &m_revealTransform); }

void MinigameGridCircuitPipe::CallbackFillComplete(void* context, TM_Transform* transform)
{
    auto* pipe = static_cast<MinigameGridCircuitPipe*>(context);
    Callback* callback = pipe->m_callback;
    // Nothing is pending after a non-animated fill or once the callback has already been taken.
    if (!callback)
        return;
    // Forgotten before the call: the callback may start this pipe again.
    pipe->m_callback = nullptr;
    callback->Call(transform);
}
