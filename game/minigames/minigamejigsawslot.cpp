/*
 * Builds a slot from the window's shared "slotinfo" table and its own entry: accepted and correct
 * piece indices, a base picture with an optional fill frame, a post picture and a position. The
 * slot holds piece pointers it does not own. ReceivePiece retargets a piece's home to the slot and
 * slides it in; ReleasePiece and ReleaseAllPieces take pieces out unless the slot is locked.
 * Correctness is judged against "correctindex" when that list is non-empty, otherwise against
 * "index". Hits come from a distance test, the sprite's pixels, or a rectangle overlap with a
 * carried piece.
 */
#include "game/minigames/minigamejigsawslot.h"

#include <algorithm>
#include <memory>

#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "game/minigames/minigamejigsawpiece.h"
#include "nblib/lua/lua.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// The same cut as the pieces use, so slot and piece hit tests agree.
constexpr int kHitThreshold = 127;

// The numbers of a list table, cut toward zero, in its iteration order;
// values that are not numbers are left out.
std::vector<int> ReadIndices(TLuaTable const* list)
{
    std::vector<int> indices;
    if (!list)
        return indices;
    TLuaObjectWrapper* key = nullptr;
    // The loop owns each value returned by GetNext and the key wrapper, and deletes them. Each
    // value is pushed and popped, so the Lua stack is left balanced. For example, {3, 4.7, "x"}
    // gives [3, 4].
    while (TLuaTable* value = list->GetNext(&key)) {
        lua_State* L = value->GetState();
        value->Push();
        if (lua_type(L, -1) == LUA_TNUMBER)
            indices.push_back(LuaBind::ToInt(lua_tonumber(L, -1)));
        lua_pop(L, 1);
        delete value;
    }
    delete key;
    return indices;
}

// "image", and "x", "y" as the centre of the picture's own draw spec.
void LoadCentredImage(TSprite& sprite, TLuaTable const& table, str const& image)
{
    sprite.SetTexture(TTexture::Get(image, 0));
    sprite.mDrawSpec.mCenter =
        TVec2(static_cast<float>(table.GetNumber("x", 0)), static_cast<float>(table.GetNumber("y", 0)));
    // Without this flag the centre set just above would not be used for placement.
    sprite.mDrawSpec.mFlags |= kDrawUseCenter;
}

}  // namespace

MinigameJigsawSlot::MinigameJigsawSlot()
    : m_fillTransform(m_fillSpec), m_sprite(TAnimatedSprite::Create(0)), m_postSprite(TSprite::Create(0))
{
    // The fill frame starts invisible until a piece arrives.
    m_fillSpec.mAlpha = 0.0f;
}

void MinigameJigsawSlot::Initialize(TLuaTable* info, TLuaTable* entry)
{
    if (info) {
        m_allowMultiplePieces = info->GetBoolean("allowmultiplepieces", false);
        m_rejectIncorrectPieces = info->GetBoolean("rejectincorrectpieces", false);
        m_validDistance = static_cast<float>(info->GetNumber("validdistance", 0));
        // The default of 1.0 leaves the sprite hit test unscaled.
        m_scaleSpriteCollision = static_cast<float>(info->GetNumber("scalespritecollision", 1.0));
        m_pieceHoldTimeFade = LuaBind::ToUnsigned(info->GetNumber("pieceholdtimefade", 0));
    }
    // Without an entry both index lists stay empty, so IsCorrectPiece returns false for every
    // piece.
    if (!entry)
        return;
    std::unique_ptr<TLuaTable> index(entry->GetTable("index"));
    m_indices = ReadIndices(index.get());
    std::unique_ptr<TLuaTable> correct(entry->GetTable("correctindex"));
    m_correctIndices = ReadIndices(correct.get());

    if (std::unique_ptr<TLuaTable> sprite{entry->GetTable("sprite")}) {
        str const image = sprite->GetString("image", str(""));
        // An animation brings its own registration point; a plain picture
        // is centred on the table's point.
        if (std::shared_ptr<TAnimatedTexture> animated = TAnimatedTexture::Get(image, str(""), str("")))
            m_sprite->SetTexture(animated);
        else
            LoadCentredImage(*m_sprite, *sprite, image);
    }
    if (std::unique_ptr<TLuaTable> post{entry->GetTable("postsprite")})
        LoadCentredImage(*m_postSprite, *post, post->GetString("image", str("")));

    m_spec.SetPosition(static_cast<float>(entry->GetNumber("x", 0)), static_cast<float>(entry->GetNumber("y", 0)));
}

// The first piece received, or null when the slot is empty.
MinigameJigsawPiece* MinigameJigsawSlot::GetPiece() const { return m_pieces.empty() ? nullptr : m_pieces.front(); }

bool MinigameJigsawSlot::HasPiece(MinigameJigsawPiece* piece) const
{
    // A null argument asks whether the slot holds any piece at all.
    if (!piece)
        return !m_pieces.empty();
    return std::find(m_pieces.begin(), m_pieces.end(), piece) != m_pieces.end();
}

bool MinigameJigsawSlot::IsCorrectPiece(MinigameJigsawPiece* piece) const
{
    int const index = piece ? piece->m_index : -1;
    // For example, with "correctindex" empty and "index" {2, 5}, a piece with index 5 counts as
    // correct.
    std::vector<int> const& correct = m_correctIndices.empty() ? m_indices : m_correctIndices;
    return std::find(correct.begin(), correct.end(), index) != correct.end();
}

bool MinigameJigsawSlot::CanReceivePiece(MinigameJigsawPiece* piece) const
{
    // A slot that already holds a piece takes no more unless "allowmultiplepieces" is set,
    // whatever the piece's index.
    return (m_allowMultiplePieces || m_pieces.empty()) && (!m_rejectIncorrectPieces || IsCorrectPiece(piece));
}

bool MinigameJigsawSlot::HasCorrectPiece() const
{
    // An empty slot counts as correct only when -1 is in its list, because a null piece is tested
    // as index -1.
    if (m_pieces.empty())
        return IsCorrectPiece(nullptr);
    for (MinigameJigsawPiece* piece : m_pieces)
        if (!IsCorrectPiece(piece))
            return false;
    return true;
}

// Frame 1 is the fill frame that Draw overlays on frame 0.
bool MinigameJigsawSlot::HasFillFrame() const { return m_sprite->mTexture && m_sprite->GetNumFrames() > 1; }

void MinigameJigsawSlot::FadeFill(float from, float to, unsigned int delay)
{
    nbRunSet(m_fillTransform,
             {new TM_Alpha(m_pieceHoldTimeFade, to, from, delay, TM_Instruction::ms_introOutro, true)});
}

void MinigameJigsawSlot::ReceivePiece(MinigameJigsawPiece* piece, Callback* callback, bool lock, unsigned int delay)
{
    if (!piece)
        return;
    m_pieces.push_back(piece);
    // The order matters. The home is moved without jumping, ReturnToHome starts the slide, and
    // SetInSlot then queues its fade beside that slide.
    piece->SetNewHome(Position(), false);
    piece->ReturnToHome(callback, delay);
    piece->SetInSlot(true);
    // Every receive overwrites the lock, so receiving with lock false unlocks the slot again.
    m_locked = lock;
    if (HasFillFrame())
        FadeFill(0.0f, 1.0f, m_pieceHoldTimeFade);
}

void MinigameJigsawSlot::ReleasePiece(MinigameJigsawPiece* piece)
{
    if (m_locked)
        return;
    if (!m_pieces.empty() && HasFillFrame())
        FadeFill(1.0f, 0.0f, 0);
    auto const found = std::find(m_pieces.begin(), m_pieces.end(), piece);
    if (piece && found != m_pieces.end()) {
        piece->SetInSlot(false);
        m_pieces.erase(found);
    }
}

void MinigameJigsawSlot::ReleaseAllPieces()
{
    if (m_locked)
        return;
    if (!m_pieces.empty() && HasFillFrame())
        FadeFill(1.0f, 0.0f, 0);
    for (MinigameJigsawPiece* piece : m_pieces)
        piece->SetInSlot(false);
    m_pieces.clear();
}

bool MinigameJigsawSlot::HitTest(TPoint const& point, TDrawSpec const& windowSpec)
{
    if (m_validDistance > 0.0f) {
        // With a valid distance of 40, a point 30 and 40 away on the two axes lies 50 away and
        // misses.
        TVec2 const d(static_cast<float>(point.x) - Position().x, static_cast<float>(point.y) - Position().y);
        return d.Length() <= m_validDistance;
    }
    TDrawSpec spec = m_spec.Combine(windowSpec);
    // The scale is applied on top of the combined placement before the pixel test.
    spec.mMatrix.Scale(m_scaleSpriteCollision);
    return m_sprite->HitTest(point, spec, kHitThreshold, -1);
}

bool MinigameJigsawSlot::HitTest(MinigameJigsawPiece* piece, TDrawSpec const& windowSpec, TDrawSpec const& pieceSpec)
{
    if (!piece)
        return false;
    TRect const a = piece->m_sprite->GetRect(pieceSpec, -1);
    TRect const b = m_sprite->GetRect(m_spec.Combine(windowSpec), -1);
    // Rectangles that only touch count as a hit.
    return !(b.right < a.left || b.bottom < a.top || a.right < b.left || a.bottom < b.top);
}

void MinigameJigsawSlot::Draw(TDrawSpec const& spec)
{
    // A slot without a picture draws nothing, not even its fill.
    if (!m_sprite->mTexture)
        return;
    TDrawSpec const placed = spec.Combine(m_spec);
    m_sprite->Draw(placed, -1);
    if (m_sprite->GetNumFrames() > 1) {
        // Frame 1 is drawn through the fill spec's alpha, then frame 0 is shown again for hit
        // tests and the next draw.
        m_sprite->SetCurrentFrame(1);
        m_sprite->Draw(m_fillSpec.Combine(placed), -1);
        m_sprite->SetCurrentFrame(0);
    }
}

void MinigameJigsawSlot::PostDraw(TDrawSpec const& spec)
{
    if (m_postSprite->mTexture)
        m_postSprite->Draw(spec.Combine(m_spec), -1);
}
