/*
 * Shows a tool tip for an inventory: a title made from a text mask and the inventory's display
 * name, under a row of item images, rendered once into a texture and animated in and out by a
 * transform. ShowToolTipWith is called repeatedly and adds the frame delta to a timer; after the
 * initial wait it runs InitializeToolTip, which lays the box out with Layout, renders it with
 * CreateTextures and starts the show animation. The state goes hidden, fading in, shown, fading
 * out and hidden again, advanced by the two transform callbacks. HideToolTip starts the fade-out,
 * and m_retired keeps a timed-out tip from showing again until the next hide call.
 */
#include "framework/adventure/gameplaytooltip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/widgets/fonttable.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/screens/screenutils.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/platform/platform.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// The title is broken into at most this many lines: each more break
// multiplies the layouts CreateMinWidth tries by the number of spaces.
constexpr int kMaxTitleLines = 4;
// The scale the show animation grows from and the hide animation shrinks to.
constexpr float kTinyScale = 0.001f;
// Wider boxes are shown scaled by their width over this.
constexpr unsigned int kScreenWidth = 800;

using adventure::ReadUnsigned;

// Zero for an empty or inverted rectangle instead of a wrapped unsigned value.
unsigned int RectWidth(TRect const& r)
{
    return r.right > r.left ? static_cast<unsigned int>(r.right - r.left) : 0;
}

unsigned int RectHeight(TRect const& r)
{
    return r.bottom > r.top ? static_cast<unsigned int>(r.bottom - r.top) : 0;
}

}  // namespace

GameplayToolTip::GameplayToolTip(TLuaTable* table)
{
    // The sprite, its transform and the background sprite are made even without a style table, so
    // Draw, HideToolTip and the destructor can use them unconditionally.
    m_sprite = TSprite::Create(0);
    m_transform = std::make_unique<TM_Transform2D>(m_sprite->mDrawSpec);
    m_backgroundImage = TSprite::Create(0);
    m_textMask = str("%s");
    if (!table)
        return;
    TLuaTable& t = *table;

    m_itemShadowColour = t.GetColor(str("itemdropshadowcolor"), TColor{0, 0, 0, 0});
    m_itemShadowOffsetX = ReadUnsigned(t, "itemdropshadowoffsetx");
    m_itemShadowOffsetY = ReadUnsigned(t, "itemdropshadowoffsety");
    m_minimumWidth = ReadUnsigned(t, "minimumwidth");
    m_widthPerLine = ReadUnsigned(t, "widthperline");
    // x and y are the tip's resting place, where the show animation's move ends.
    m_position = TVec2(static_cast<float>(t.GetNumber("x", 0)), static_cast<float>(t.GetNumber("y", 0)));
    // An invalid mask is replaced by plain "%s", so ApplyTextMask only sees masks with exactly one
    // %s.
    m_textMask = CheckTextMask(t.GetString("textmask", str("%s")));
    m_timeIntro = ReadUnsigned(t, "timeintro");
    m_timeOutro = ReadUnsigned(t, "timeoutro");
    m_timeInitialWait = ReadUnsigned(t, "timeinitialwait");
    m_timeVisible = ReadUnsigned(t, "timevisible");
    m_itemGap = ReadUnsigned(t, "distancebetweenitems");
    m_borderWidth = ReadUnsigned(t, "borderwidth");
    m_borderHeight = ReadUnsigned(t, "borderheight");
    TColor32 const background(t.GetColor(str("backgroundcolor"), TColor{0, 0, 0, 0}));

    // The sprite draws about its centre, which Layout puts at the box's bottom middle, so x and y
    // place that point.
    m_sprite->mDrawSpec.mFlags |= kDrawUseCenter;
    m_sprite->mDrawSpec.SetPosition(m_position.x, m_position.y);

    str const sound = t.GetString("sound", str());
    // The sound is registered only when named and an audio manager exists; the destructor releases
    // it under the same check.
    if (sound.length() && AudioManager::m_instance)
        m_sound = AudioManager::m_instance->Add(sound, false);

    // All four corners take the background colour; Layout fills in their x and y later.
    for (TTransformedLitVert& v : m_vertices)
        v = TTransformedLitVert{0, 0, 0, 0.5f, background, TColor32(), 0, 0};

    TLuaTable* font = t.GetTable("font");
    // Without a font m_title stays null, and the show path and Draw then return at once.
    if (!font) {
        LogError("fontTable", str(__FILE__), __LINE__, true);
        return;
    }
    TLuaTable* shadowFont = t.GetTable("fontdropshadow");
    unsigned int const w = ReadUnsigned(t, "w");
    unsigned int const h = ReadUnsigned(t, "h");
    str const image = t.GetString("backgroundimage", str());
    // Without a background image the background sprite has no texture, and RenderToTexture draws
    // the coloured quad instead.
    if (image.length()) {
        m_backgroundImage->SetTexture(TTexture::Get(image, 0));
        m_backgroundImage->mDrawSpec.mAlpha = static_cast<float>(t.GetNumber("backgroundalpha", 0.0));
        m_backgroundImage->mDrawSpec.mCenter = TVec2(0, 0);
        m_backgroundImage->mDrawSpec.mFlags |= kDrawUseCenter;
    }
    FontTable const titleFont = ReadFontTable(font);
    // The shadow is a child of the title, offset by the thickness on both axes, so it follows the
    // title's position.
    m_title = TTextSprite::Create(w, h, 5, titleFont.name.c_str(), titleFont.size, titleFont.colour, 0);
    if (shadowFont) {
        int const thickness = LuaBind::ToInt(t.GetNumber("dropshadowthickness", 0));
        FontTable const shadow = ReadFontTable(shadowFont);
        m_titleShadow = TTextSprite::Create(w, h, 5, shadow.name.c_str(), shadow.size, shadow.colour, -1);
        m_title->AddChild(m_titleShadow);
        m_titleShadow->mDrawSpec.SetPosition(static_cast<float>(thickness), static_cast<float>(thickness));
    }
    // Both tables from GetTable are freed here; deleting a null shadowFont does nothing.
    delete shadowFont;
    delete font;
}

GameplayToolTip::~GameplayToolTip()
{
    // Each release is skipped when its manager instance is null.
    if (m_sound && AudioManager::m_instance)
        AudioManager::m_instance->Delete(m_sound, false);
    if (TransformManager::m_instance)
        TransformManager::m_instance->Delete(m_transform.get());
}

// Counts %s conversions and treats %% as a literal percent; any other character after %, or a % at
// the very end, makes the mask invalid. "%s found" passes, while "x%d %s" and "%s and %s" fall
// back to "%s" with a logged error.
str GameplayToolTip::CheckTextMask(str const& mask)
{
    char const* p = mask.c_str();
    int names = 0;
    bool valid = true;
    for (unsigned int i = 0; i < mask.length(); ++i) {
        if (p[i] != '%')
            continue;
        char const next = i + 1 < mask.length() ? p[i + 1] : '\0';
        if (next == '%') {
            ++i;
        } else if (next == 's') {
            ++names;
            ++i;
        } else {
            valid = false;
        }
    }
    if (valid && names == 1)
        return mask;
    LogError(str::getFormatted("textmask '%s' needs exactly one %%s", mask.c_str()).c_str(), str(__FILE__),
             __LINE__, false);
    return str("%s");
}

// Copies literal runs and replaces each %-pair: %s by the name, any other pair by one %; a % as
// the last character is copied as is. Mask "50%% of %s" with name "Keys" gives "50% of Keys".
str GameplayToolTip::ApplyTextMask(str const& mask, str const& name)
{
    str out;
    char const* p = mask.c_str();
    unsigned int start = 0;
    auto flush = [&](unsigned int end) {
        if (end > start)
            out += mask.substr(start, end - start);
    };
    for (unsigned int i = 0; i < mask.length(); ++i) {
        if (p[i] != '%' || i + 1 >= mask.length())
            continue;
        flush(i);
        out += p[i + 1] == 's' ? name : str("%");
        ++i;
        start = i + 1;
    }
    flush(mask.length());
    return out;
}

void GameplayToolTip::ShowToolTip(GameplayInventory* inventory, std::vector<GameplayItem*> items, bool immediately)
{
    // The items are wrapped in a callable, so they are moved out only when the tip actually starts
    // to show.
    ShowToolTipWith(inventory, [&items]() { return std::move(items); }, immediately);
}

void GameplayToolTip::ShowToolTipWith(GameplayInventory* inventory,
                                      std::function<std::vector<GameplayItem*>()> const& items, bool immediately)
{
    // A tool tip whose style had no font has no title to show.
    if (!m_title)
        return;
    if (m_state == kHidden) {
        if (m_retired)
            return;
        // While hidden, each call adds one frame delta until the initial wait has passed;
        // immediately skips the wait. With a 500 ms wait and 16 ms frames the timer reaches 512 on
        // the 32nd call, and the tip starts on the 33rd.
        if (!immediately && m_timer < m_timeInitialWait) {
            m_timer += static_cast<unsigned int>(nbFrameDelta());
            return;
        }
        InitializeToolTip(inventory, items());
        return;
    }
    // A different inventory while shown or fading hides the current tip; the new one goes through
    // the initial wait once the hide has finished.
    if (inventory != m_inventory) {
        HideToolTip(false);
        return;
    }
    // While fading in or out the visible timer does not run.
    if (m_state != kShown)
        return;
    // A visible time of 0 keeps the tip shown until it is hidden from outside; otherwise it hides
    // after that time and is retired.
    if (m_timeVisible != 0 && m_timer >= m_timeVisible) {
        HideToolTip(false);
        m_retired = true;
    } else {
        m_timer += static_cast<unsigned int>(nbFrameDelta());
    }
}

void GameplayToolTip::HideToolTip(bool immediately)
{
    // Any hide call clears the retirement, so a retired tip can show again on later
    // ShowToolTipWith calls.
    m_retired = false;
    // Already hidden or hiding: only the wait timer restarts.
    if (m_state == kFadingOut || m_state == kHidden) {
        m_timer = 0;
        return;
    }
    // The running show animation goes either way: its end would show the
    // tool tip again.
    nbCancelTransform(*m_transform);
    // An immediate hide skips the animation and also retires the tip.
    if (immediately) {
        m_state = kHidden;
        m_retired = true;
        m_timer = 0;
        return;
    }
    // The fade-out fades, shrinks and moves the tip from where it is now back to the inventory's
    // home, and CallbackHideToolTipComplete then marks it hidden.
    if (TransformManager::m_instance) {
        float const s = kTinyScale;
        nbRunSet(*m_transform,
                 {new TM_Alpha(m_timeOutro, 0.0f, m_transform->GetAlpha(), 0, TM_Instruction::ms_introOutro, true),
                  new TM_Move(m_timeOutro, InventoryHome(), TVec2(m_transform->GetX(), m_transform->GetY()), false, 0,
                              TM_Instruction::ms_introOutro, true),
                  new TM_Scale(m_timeOutro, TVec3(s, s, s), m_transform->GetXYZscale(), 0,
                               TM_Instruction::ms_introOutro, true)},
                 &GameplayToolTip::CallbackHideToolTipComplete, this);
    }
    m_state = kFadingOut;
    m_timer = 0;
}

void GameplayToolTip::Draw()
{
    // The whole box was rendered into m_sprite's texture, so drawing it takes one sprite draw.
    if (m_state == kHidden || !m_title)
        return;
    m_sprite->Draw(TDrawSpec(), -1);
}

TVec2 GameplayToolTip::InventoryHome() const
{
    // With no inventory the animations start from or end at the origin.
    return m_inventory ? m_inventory->m_homePosition : TVec2();
}

void GameplayToolTip::InitializeToolTip(GameplayInventory* inventory, std::vector<GameplayItem*> items)
{
    if (!m_title)
        return;
    // With the texture cleared, CreateTextures below always makes a new render target sized for
    // this layout.
    m_sprite->SetTexture(nullptr);
    str const name = inventory ? nbLocalisedText(inventory->m_displayName) : str();
    // The state must leave kHidden before CreateTextures, which does nothing while hidden.
    m_state = kFadingIn;
    m_inventory = inventory;
    std::vector<std::shared_ptr<TAnimatedTexture>> images;
    for (GameplayItem* item : items)
        images.push_back(item ? TAnimatedTexture::Get(item->m_imageName, str(), str()) : nullptr);
    Layout(ApplyTextMask(m_textMask, name), images);

    // A failed render flags the window manager's textures as lost; the show animation still
    // starts.
    if (!CreateTextures() && WindowManager::m_instance)
        WindowManager::m_instance->m_texturesLost = true;

    if (TransformManager::m_instance) {
        // The show animation fades from 0 to 1, moves from the inventory's home to m_position and
        // grows from tiny to m_scale, and then CallbackShowToolTipComplete marks it shown.
        float const s = m_scale;
        float const tiny = kTinyScale;
        nbRunSet(*m_transform,
                 {new TM_Alpha(m_timeIntro, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true),
                  new TM_Move(m_timeIntro, m_position, InventoryHome(), false, 0, TM_Instruction::ms_introOutro, true),
                  new TM_Scale(m_timeIntro, TVec3(s, s, s), TVec3(tiny, tiny, tiny), 0, TM_Instruction::ms_introOutro,
                               true)},
                 &GameplayToolTip::CallbackShowToolTipComplete, this);
    }
    if (m_sound && AudioManager::m_instance)
        AudioManager::m_instance->Play(m_sound, nullptr);
}

void GameplayToolTip::Layout(str const& title, std::vector<std::shared_ptr<TAnimatedTexture>> const& images)
{
    if (!m_title)
        return;
    m_title->SetText(title);
    // Old item sprites are dropped; one sprite is made per image, an empty one for a null image.
    m_itemSprites.clear();

    // The item row.
    uint64_t rowWidth = 2ull * m_borderWidth;
    unsigned int rowHeight = 0;
    std::vector<unsigned int> widths;
    // rowWidth holds both borders plus each image's width and one gap per image, one gap more than
    // the row needs; 64 bits keep large sums from wrapping. Two 40-pixel images with 10-pixel
    // borders and a 5-pixel gap give 20 + 45 + 45 = 110.
    for (std::shared_ptr<TAnimatedTexture> const& image : images) {
        std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
        if (image)
            sprite->SetTexture(image);
        sprite->SetCurrentFrame(1);
        unsigned int const w = image ? image->GetWidth() : 0;
        unsigned int const h = image ? image->GetHeight() : 0;
        rowHeight = std::max(rowHeight, h);
        rowWidth += static_cast<uint64_t>(w) + m_itemGap;
        widths.push_back(w);
        m_itemSprites.push_back(sprite);
    }

    // The title's lines: broken at the spaces that keep the widest line
    // narrowest until it fits its allowance. The walk ends when no space is
    // left to break at or the title has its most lines.
    int lines = m_title->GetLineCount();
    // Each round compares the title's width with lines times widthperline plus the larger of the
    // row and minimumwidth; with 2 lines, 100 per line, row 110 and minimum 150 the allowance is
    // 350. A wider title is rebuilt by CreateMinWidth with max(lines, 1) breaks.
    for (;;) {
        uint64_t const width = RectWidth(m_title->GetTextBounds(TDrawSpec()));
        uint64_t const allowance =
            static_cast<uint64_t>(lines) * m_widthPerLine + std::max<uint64_t>(rowWidth, m_minimumWidth);
        if (width <= allowance)
            break;
        str const text = m_title->GetText();
        // Stops once either line count reaches kMaxTitleLines, or once the text holds no space.
        if (lines >= kMaxTitleLines || m_title->GetLineCount() >= kMaxTitleLines ||
            text.find_first_of(str(" "), 0) >= text.length())
            break;
        m_title->SetText(CreateMinWidth(text, static_cast<unsigned int>(std::max(lines, 1)), m_title));
        ++lines;
    }
    // The shadow takes the final broken text, so both layers match.
    if (m_titleShadow)
        m_titleShadow->SetText(m_title->GetText());

    // The box: the item block above the text block.
    TRect const bounds = m_title->GetTextBounds(TDrawSpec());
    uint64_t const tw = RectWidth(bounds);
    uint64_t const th = RectHeight(bounds);
    uint64_t const itemBlockHeight = rowHeight + 2ull * m_borderHeight;
    uint64_t const textBlockHeight = th + 2ull * m_borderHeight;
    uint64_t height = itemBlockHeight + textBlockHeight;
    // Without items the row is only the borders, and a gap wider than them
    // leaves no item block.
    uint64_t const itemBlockWidth = rowWidth > m_itemGap ? rowWidth - m_itemGap : 0;
    uint64_t const textBlockWidth = tw + 2ull * m_borderWidth;
    uint64_t width = std::max(textBlockWidth, itemBlockWidth);

    // When the text block is wider, the spare width goes to the n+1 spaces around n items: text
    // block 300 against item block 105 with two images gives floor(195 / 3) = 65 pixels each.
    unsigned int extra = 0;
    if (itemBlockWidth < textBlockWidth)
        extra = static_cast<unsigned int>(
            std::floor(static_cast<double>(textBlockWidth - itemBlockWidth) / static_cast<double>(images.size() + 1)));

    // A render target cannot be larger than the display: a bigger box would
    // fail to render on every try.
    unsigned int maxWidth = 0xFFFFu, maxHeight = 0xFFFFu;
    // Without a display handler the limit is 65535 on each side.
    if (TGLDisplayHandler* display = TGLDisplayHandler::GetInstance())
        display->GetDisplay(&maxWidth, &maxHeight, nullptr);
    // At least 1 on each side, so the render target is never zero-sized.
    width = std::clamp<uint64_t>(width, 1, std::max(maxWidth, 1u));
    height = std::clamp<uint64_t>(height, 1, std::max(maxHeight, 1u));
    m_boxWidth = static_cast<unsigned int>(width);
    m_boxHeight = static_cast<unsigned int>(height);

    float const W = static_cast<float>(m_boxWidth);
    float const H = static_cast<float>(m_boxHeight);
    float const Hi = static_cast<float>(itemBlockHeight);
    float const Ht = static_cast<float>(textBlockHeight);
    // RenderToTexture reads the box size back from corners 0, 1 and 2.
    TVec2 const corners[4] = {TVec2(0, 0), TVec2(W, 0), TVec2(0, H), TVec2(W, H)};
    for (int i = 0; i < 4; ++i) {
        m_vertices[i].x = corners[i].x;
        m_vertices[i].y = corners[i].y;
    }
    // The title is centred across the width and within the text block below the item block.
    m_title->mDrawSpec.SetPosition(W * 0.5f, Hi + Ht * 0.5f);
    // The centre is the bottom middle, floored to a whole pixel, so the tip sits above its
    // position and scales about that point.
    m_sprite->mDrawSpec.mCenter = TVec2(std::floor(W * 0.5f), H);
    double left = static_cast<double>(m_borderWidth) + extra;
    // Each item is centred in its slot: with border 10, extra 65 and two 40-pixel items, the left
    // edges are 75 and 185 and the centres 95 and 205.
    for (size_t k = 0; k < m_itemSprites.size(); ++k) {
        m_itemSprites[k]->mDrawSpec.SetPosition(static_cast<float>(left + widths[k] * 0.5), Hi * 0.5f);
        left += static_cast<double>(widths[k]) + m_itemGap + extra;
    }
    // Boxes up to 800 wide show at scale 1; a 1000-wide box gets 1.25.
    m_scale = m_boxWidth <= kScreenWidth ? 1.0f : W / static_cast<float>(kScreenWidth);
}

// Walks the text's spaces, builds a candidate with a <br> for each, recurses on that candidate for
// the remaining breaks when breaks > 1, and keeps the candidate whose rendered width is smallest.
// Measuring goes through the given sprite, which keeps the last text tried until Layout sets the
// chosen one. Empty text gives an empty result; Layout calls this only when a space exists.
str GameplayToolTip::CreateMinWidth(str const& text, unsigned int breaks, std::shared_ptr<TTextSprite> sprite)
{
    str best;
    int bestWidth = 999999;
    unsigned int position = 0;
    str const space(" ");
    while (position != text.length()) {
        str candidate = text;
        unsigned int const next = text.find_first_of(space, position + 1);
        candidate.replace(space, str("<br>"), 0, position);
        if (breaks > 1)
            candidate = CreateMinWidth(candidate, breaks - 1, sprite);
        sprite->SetText(candidate);
        TRect const bounds = sprite->GetTextBounds(TDrawSpec());
        int const width = bounds.right - bounds.left;
        if (width < bestWidth) {
            bestWidth = width;
            best = candidate;
        }
        position = next;
    }
    return best;
}

bool GameplayToolTip::CreateTextures()
{
    // While hidden there is nothing to render, and that counts as success.
    if (m_state == kHidden)
        return true;
    std::shared_ptr<TTexture> texture = m_sprite->mTexture;
    // An existing texture is reused when its internal size holds the box; otherwise one of exactly
    // the box size is made.
    if (!texture || m_boxWidth > texture->GetInternalSize().first || m_boxHeight > texture->GetInternalSize().second) {
        m_sprite->SetTexture(TTexture::Create(m_boxWidth, m_boxHeight, true));
        if (!m_sprite->mTexture) {
            LogError("CreateTextures", str(__FILE__), __LINE__, false);
            return false;
        }
    }
    // Colour over opaque black first, then the coverage into the alpha.
    if (!RenderPass(TRenderer::kRenderTargetKeepAlpha, true) || !RenderPass(TRenderer::kRenderTargetAlphaPass, false))
        return false;
    if (DeltaTime::m_instance)
        DeltaTime::m_instance->ResetTime();
    return true;
}

bool GameplayToolTip::RenderPass(int mode, bool fillBlack)
{
    TRenderer* renderer = TRenderer::GetInstance();
    std::shared_ptr<TTexture> const texture = m_sprite->mTexture;
    // A render target that cannot be begun is logged and fails the whole CreateTextures.
    if (!renderer->BeginRenderTarget(texture, static_cast<TRenderer::ERenderTargetMode>(mode))) {
        LogError("BeginRenderTarget", str(__FILE__), __LINE__, false);
        return false;
    }
    if (fillBlack) {
        auto const size = texture->GetInternalSize();
        // Begin2d reports whether this call entered 2D mode, and only then is 2D mode left, so an
        // already open 2D pass stays open.
        bool const entered = renderer->Begin2d();
        renderer->FillRect(TURect{0, 0, size.first, size.second}, TColor{0, 0, 0, 1});
        if (entered)
            renderer->End2d();
    }
    RenderToTexture();
    renderer->EndRenderTarget();
    return true;
}

void GameplayToolTip::RenderToTexture()
{
    TRenderer* renderer = TRenderer::GetInstance();
    bool const entered = renderer->Begin2d();
    // With an image, the background is that image stretched over the box; without one, the
    // coloured quad is drawn.
    std::shared_ptr<TTexture> const image = m_backgroundImage->mTexture;
    if (!image) {
        renderer->SetTexture(nullptr);
        renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(m_vertices, 4), m_indices, 6);
    } else if (image->GetWidth() && image->GetHeight()) {
        TMat3& m = m_backgroundImage->mDrawSpec.mMatrix;
        m = TMat3();
        // A 256-pixel-wide image on a 512-wide box gets an x scale of 2; an image with zero width
        // or height is not drawn.
        m.m[0][0] = (m_vertices[1].x - m_vertices[0].x) / static_cast<float>(image->GetWidth());
        m.m[1][1] = (m_vertices[2].y - m_vertices[0].y) / static_cast<float>(image->GetHeight());
        m_backgroundImage->Draw(TDrawSpec(), -1);
    }
    if (m_title)
        m_title->Draw(TDrawSpec(), -1);
    // Each item is drawn twice: tinted with the shadow colour at the offset, then in white at its
    // place; colour and alpha are reset between the draws so the second one is untinted.
    TDrawSpec const shadowOffset(
        TVec2(static_cast<float>(m_itemShadowOffsetX), static_cast<float>(m_itemShadowOffsetY)));
    for (std::shared_ptr<TAnimatedSprite> const& sprite : m_itemSprites) {
        sprite->mDrawSpec.mColor = m_itemShadowColour;
        sprite->mDrawSpec.mAlpha = m_itemShadowColour.a;
        sprite->Draw(shadowOffset, -1);
        sprite->mDrawSpec.mColor = TColor{1, 1, 1, 1};
        sprite->mDrawSpec.mAlpha = 1.0f;
        sprite->Draw(TDrawSpec(), -1);
    }
    if (entered)
        renderer->End2d();
}

// context is the tip passed to nbRunSet; the timer restarts so the visible time counts from the
// end of the show animation.
void GameplayToolTip::CallbackShowToolTipComplete(void* context, TM_Transform*)
{
    auto* tip = static_cast<GameplayToolTip*>(context);
    tip->m_state = kShown;
    tip->m_timer = 0;
}

// The timer restarts, so the initial wait runs again before the next show.
void GameplayToolTip::CallbackHideToolTipComplete(void* context, TM_Transform*)
{
    auto* tip = static_cast<GameplayToolTip*>(context);
    tip->m_state = kHidden;
    tip->m_timer = 0;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Lists style keys the constructor reads from the tool tip table.
nbDescriptionSchemaRegistrar const s_inventoryToolTipKeys({"GameplayToolTip", "ToolTip.common", "The tool tip of an object in the bar.",
        {{"x", TKeyKind::Number, false, "its place from the object, pixels"},
         {"y", TKeyKind::Number, false, "its place from the object, pixels"},
         {"textmask", TKeyKind::String, false, "its text's format, with one %s"},
         {"sound", TKeyKind::String, false, "the sound when it shows"},
         {"backgroundimage", TKeyKind::String, false, "its box's picture, a file name"},
         {"backgroundalpha", TKeyKind::Number, false, "its box's opacity, 0 to 1"},
         {"itemdropshadowcolor", TKeyKind::Table, false, "the items' shadow colour"},
         {"itemdropshadowoffsetx", TKeyKind::Number, false, "the items' shadow, pixels"},
         {"itemdropshadowoffsety", TKeyKind::Number, false, "the items' shadow, pixels"},
         {"timeintro", TKeyKind::Number, false, "its fade-in, ms"},
         {"timeoutro", TKeyKind::Number, false, "its fade-out, ms"},
         {"distancebetweenitems", TKeyKind::Number, false, "space between two items, pixels"},
         {"minimumwidth", TKeyKind::Number, false, "its least width, pixels"},
         {"widthperline", TKeyKind::Number, false, "its width per line, pixels"}}});

}  // namespace
