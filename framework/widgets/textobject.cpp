/*
 * Builds a fixed-size text box from a Lua description or from explicit arguments. It keeps a text
 * sprite with an optional shadow sprite as its child, and fits the line height to the text on each
 * SetText. Both Create overloads and the description path all lead into the argument Initialize,
 * which rebuilds the sprites and the transform and then calls SetText. Position and alpha go only
 * through m_transform, so they do nothing until Initialize has run. When drawing to a texture, the
 * sizes are scaled up front, Draw shows only m_renderTexture, and RenderToTexture has to be called
 * again to fill it after the text changes.
 */
#include "framework/widgets/textobject.h"

#include <cmath>

#include "framework/widgets/fonttable.h"
#include "framework/core/logerror.h"
#include "framework/motion/transform.h"
#include "framework/core/windowmanager.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// size x scale truncated; 0 when the product is not positive.
unsigned int Scaled(unsigned int size, float scale)
{
    // Example: size 100 at scale 1.5 gives 150, while a zero or negative scale gives 0 without
    // converting a negative product.
    float const product = static_cast<float>(size) * scale;
    return product > 0 ? LuaBind::ToUnsigned(product) : 0;
}

}  // namespace

TextObject::TextObject() {}

TextObject::~TextObject() {}

std::shared_ptr<TextObject> TextObject::Create(TLuaTable* description)
{
    auto object = std::make_shared<TextObject>();
    object->Initialize(description);
    return object;
}

std::shared_ptr<TextObject> TextObject::Create(unsigned int width, unsigned int height, unsigned int flags,
                                               TLuaTable* font, str const& text, bool allowLineBreaks,
                                               unsigned int dropShadowOffset, TColor dropShadowColour,
                                               bool drawToTexture, float textureScale)
{
    // Only the table's entries are copied; the table itself stays the caller's and is not deleted
    // here.
    FontTable const entries = ReadFontTable(font);
    return Create(width, height, flags, entries.name, entries.size, entries.colour, text, allowLineBreaks,
                  dropShadowOffset, dropShadowColour, drawToTexture, textureScale);
}

std::shared_ptr<TextObject> TextObject::Create(unsigned int width, unsigned int height, unsigned int flags,
                                               str const& font, unsigned int size, TColor colour, str const& text,
                                               bool allowLineBreaks, unsigned int dropShadowOffset,
                                               TColor dropShadowColour, bool drawToTexture, float textureScale)
{
    auto object = std::make_shared<TextObject>();
    object->Initialize(width, height, flags, font, size, colour, text, allowLineBreaks, dropShadowOffset,
                       dropShadowColour, drawToTexture, textureScale);
    return object;
}

void TextObject::Initialize(TLuaTable* description)
{
    // A null description leaves the object uninitialised: with no sprite and no transform,
    // SetText, Draw, SetXY and SetAlpha all do nothing.
    if (!description)
        return;
    float const scale = static_cast<float>(description->GetNumber("maxtexturescale", 1.0));
    bool const toTexture = description->GetBoolean("drawtotexture", false);
    TColor const shadowColour = description->GetColor(str("dropshadowcolor"), TColor{0, 0, 0, 0.5f});
    unsigned int const shadowOffset = LuaBind::ToUnsigned(description->GetNumber("dropshadowoffset", 0));
    bool const lineBreaks = description->GetBoolean("allowlinebreaks", true);
    str const text = description->GetString("text", str());
    // GetTable hands back a table this method deletes once its entries are copied. On a missing
    // font the error is reported and ReadFontTable gets null, and deleting null does nothing.
    TLuaTable* font = description->GetTable("font");
    if (!font)
        LogError("font", str(__FILE__), __LINE__, true);
    FontTable const entries = ReadFontTable(font);
    delete font;
    unsigned int const flags = LuaBind::ToUnsigned(description->GetNumber("flags", 0));
    unsigned int const height = LuaBind::ToUnsigned(description->GetNumber("h", 0));
    unsigned int const width = LuaBind::ToUnsigned(description->GetNumber("w", 0));
    float const y = static_cast<float>(description->GetNumber("y", 0));
    float const x = static_cast<float>(description->GetNumber("x", 0));
    float const alpha = static_cast<float>(description->GetNumber("alpha", 1.0));

    // SetXY and SetAlpha must come after this call, because they act through m_transform, which
    // exists only once Initialize has built it.
    Initialize(width, height, flags, entries.name, entries.size, entries.colour, text, lineBreaks, shadowOffset,
               shadowColour, toTexture, scale);
    SetXY(x, y);
    SetAlpha(alpha);
}

void TextObject::Initialize(unsigned int width, unsigned int height, unsigned int flags, str const& font,
                            unsigned int size, TColor colour, str const& text, bool allowLineBreaks,
                            unsigned int dropShadowOffset, TColor dropShadowColour, bool drawToTexture,
                            float textureScale)
{
    // Every field is overwritten, so calling Initialize again rebuilds the object from scratch.
    m_allowLineBreaks = allowLineBreaks;
    m_drawToTexture = drawToTexture;
    m_lineHeight = size;
    m_fittedLineHeight = size;
    m_flags = flags;
    m_textureScale = textureScale;
    m_bounds = TRect{0, 0, static_cast<int>(width), static_cast<int>(height)};
    // Drawing to a texture, the font and box are scaled so the texture gets more pixels than the
    // box, while m_fittedLineHeight keeps the unscaled size until SetText replaces it. Example:
    // size 20, box 200x50 and scale 1.5 give line height 30 and bounds 300x75.
    if (drawToTexture) {
        m_lineHeight = Scaled(size, textureScale);
        m_bounds.right = static_cast<int>(Scaled(width, textureScale));
        m_bounds.bottom = static_cast<int>(Scaled(height, textureScale));
    }
    unsigned int const w = static_cast<unsigned int>(m_bounds.right);
    unsigned int const h = static_cast<unsigned int>(m_bounds.bottom);

    // The old transform, shadow and texture are dropped before the new sprite is made, so a
    // previously rendered texture is no longer drawn.
    m_transform.reset();
    m_shadowSprite.reset();
    m_renderTexture.reset();
    m_textSprite = TTextSprite::Create(w, h, flags, font.c_str(), m_lineHeight, colour, 0);
    // The transform wraps the new text sprite's draw spec; the shadow, as its child placed at
    // (offset, offset), moves and fades with it.
    m_transform = std::make_shared<TM_Transform2D>(m_textSprite->mDrawSpec);
    m_transform->SetXYZscale(1, 1, 1);
    m_transform->SetXYZrotation(0, 0, 0);

    // A zero offset means no shadow sprite at all.
    if (dropShadowOffset != 0) {
        m_shadowSprite = TTextSprite::Create(w, h, flags, font.c_str(), m_lineHeight, dropShadowColour, 0);
        float const offset = static_cast<float>(dropShadowOffset);
        m_shadowSprite->mDrawSpec.SetPosition(offset, offset);
        m_shadowSprite->SetLayer(-1);
        m_textSprite->AddChild(m_shadowSprite);
    }
    SetText(text);
}

void TextObject::SetText(str const& text)
{
    if (!m_textSprite)
        return;
    m_textSprite->SetText(text);
    if (m_shadowSprite)
        m_shadowSprite->SetText(text);

    // Fitting restarts from m_lineHeight each time, so a short text after a long one gets its full
    // height back.
    unsigned int height = m_lineHeight;
    m_textSprite->SetLineHeight(height);
    // Example without line breaks: at line height 20, a text that still takes two lines at 20 and
    // 19 but one at 18 stops at 18.
    if (!m_allowLineBreaks) {
        // A forced line break keeps two lines at any height: stop at the floor.
        while (m_textSprite->GetLineCount() > 1 && height > ms_minLineHeightSingleLine)
            m_textSprite->SetLineHeight(--height);
    } else {
        // During the wrapped fit the flags are set to 1 and restored to m_flags afterwards. A
        // positive maximum scroll under an identity draw spec counts as overflow.
        m_textSprite->SetFlags(1);
        if (m_shadowSprite)
            m_shadowSprite->SetFlags(1);
        TDrawSpec const identity;
        while (m_textSprite->GetMaxScroll(identity) > 0 && height > ms_minLineHeightWrapped)
            m_textSprite->SetLineHeight(--height);
    }
    m_fittedLineHeight = height;
    // The shadow gets only the final height, so it matches the text without running the loop
    // itself.
    if (m_shadowSprite)
        m_shadowSprite->SetLineHeight(height);

    m_textSprite->SetFlags(m_flags);
    if (m_shadowSprite)
        m_shadowSprite->SetFlags(m_flags);

    // Drawing to a texture, m_renderTexture still holds the previous text; the window manager's
    // m_texturesLost flag is raised, and this method does not re-render.
    if (m_drawToTexture && WindowManager::m_instance)
        WindowManager::m_instance->m_texturesLost = true;
}

void TextObject::Draw(TDrawSpec const& spec)
{
    // Drawing to a texture, the sprite is never drawn directly, so nothing shows until
    // RenderToTexture succeeds.
    if (m_drawToTexture) {
        if (m_renderTexture)
            m_renderTexture->DrawSprite(spec);
        return;
    }
    if (m_textSprite)
        m_textSprite->Draw(spec, -1);
}

bool TextObject::RenderToTexture()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    // Zero-sized bounds, such as those Scaled gives for a scale of 0, cannot make a texture.
    if (!m_textSprite || !renderer || m_bounds.right <= 0 || m_bounds.bottom <= 0)
        return false;
    // A fresh texture is made on every call, and m_renderTexture is replaced only at the end, so
    // any early false keeps the previous one showing.
    std::shared_ptr<TTexture> texture = TTexture::Create(static_cast<unsigned int>(m_bounds.right),
                                                         static_cast<unsigned int>(m_bounds.bottom), true);
    if (!texture)
        return false;
    texture->Clear();
    if (!renderer->BeginRenderTarget(texture, TRenderer::kRenderTargetComposeKeepAlpha))
        return false;
    // The box at the texture's corner, whatever the object's own position
    // and alpha: the anchor is where its alignment puts the sprite's origin.
    TDrawSpec const own = m_textSprite->mDrawSpec;
    m_textSprite->mDrawSpec = TDrawSpec(m_textSprite->GetAnchor());
    // 2D mode is begun only if the renderer was not already in it, and ended only in that case.
    bool const began = !renderer->In2d() && renderer->Begin2d();
    renderer->SetBlendMode(TRenderer::kBlendNormal);
    m_textSprite->Draw(TDrawSpec(), -1);
    if (began)
        renderer->End2d();
    renderer->EndRenderTarget();
    // The sprite's own draw spec is restored, so position and alpha set through the transform
    // survive the render.
    m_textSprite->mDrawSpec = own;
    m_renderTexture = texture;
    return true;
}

TVec2 TextObject::GetXY() const
{
    // Before Initialize this returns the zero vector.
    if (!m_transform)
        return TVec2();
    return TVec2(m_transform->GetX(), m_transform->GetY());
}

void TextObject::SetXY(float x, float y)
{
    if (!m_transform)
        return;
    m_transform->SetX(x);
    m_transform->SetY(y);
}

void TextObject::SetAlpha(float alpha)
{
    if (m_transform)
        m_transform->SetAlpha(alpha);
}
