/*
 * Builds one speech bubble from its own table and the panel's shared speech settings, then drives
 * it through its life. Build registers the voice with the audio manager, loads the optional image,
 * and lays the localised text out in a box twice the size of the bounds, lowering the line height
 * until the text fits. CreateTextures later renders that text into the text sprite's texture.
 * StartIntro plays the voice and fades both sprites in, StartOutro and Finish fade them out, and
 * Pause and Resume hold the voice and both fades together. The destructor removes the voice and
 * destroys the text graphic.
 */
#include "framework/shell/storyboardbubble.h"

#include <cmath>
#include <cstdint>

#include "framework/audio/audiomanager.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/shell/storyboardlayout.h"
#include "nblib/platform/platform.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// The smallest line height the fitting lowers a text to.
constexpr unsigned int kMinLineHeight = 4;

// A box side of the text: a negative or absurd extent from a description
// makes no texture rather than one of four billion pixels.
unsigned int Extent(int from, int to)
{
    // Worked in 64 bits so to - from cannot overflow int: from -10 to 20 gives 30, from 20 to 10
    // gives 0, and a 10000-wide box is clamped to 8192.
    int64_t const size = int64_t(to) - from;
    return size <= 0 ? 0u : size > 8192 ? 8192u : static_cast<unsigned int>(size);
}

// Logs a fatal report for the given line and returns false, so a caller can write return
// Fail(...).
bool Fail(char const* message, int line)
{
    LogError(message, str(__FILE__), line, true);
    return false;
}

}  // namespace

StoryboardBubble::StoryboardBubble(TLuaTable* own, TLuaTable* speechInfo)
    : m_imageSprite(TSprite::Create(0)), m_textSprite(TSprite::Create(0)),
      m_imageTransform(m_imageSprite->mDrawSpec), m_textTransform(m_textSprite->mDrawSpec)
{
    // Build's result is dropped: after a failure the bubble keeps only what was read so far, such
    // as a zero sound id or no text graphic, and the other methods check for those.
    Build(own, speechInfo);
}

bool StoryboardBubble::Build(TLuaTable* own, TLuaTable* speechInfo)
{
    // speechInfo is read before bounds because it supplies the fade time and both target alphas.
    if (!own || !speechInfo)
        return Fail("No bounds table for StoryboardBubble!", __LINE__);
    m_animationTime = LuaBind::ToUnsigned(speechInfo->GetNumber("timeanimate", 0));
    m_introAlpha = static_cast<float>(speechInfo->GetNumber("alphaintro", 0));
    m_outroAlpha = static_cast<float>(speechInfo->GetNumber("alphaoutro", 0));

    nbHeldTable bounds, font;
    if (!(bounds = own->GetTable("bounds")))
        return Fail("No bounds table for StoryboardBubble!", __LINE__);

    // The panel's group goes after the voice's own options; one that the
    // name already names is found first, so the voice keeps it.
    m_voiceName = own->GetString("sound", str());
    int const group = LuaBind::ToInt(speechInfo->GetNumber("groupid", 0));
    // Group 0 leaves the voice name as it is; "voice" with group 3 becomes "voice?group=3".
    if (group != 0) {
        bool const hasOptions = std::string(m_voiceName.c_str()).find('?') != std::string::npos;
        m_voiceName = m_voiceName + str::getFormatted(hasOptions ? "group=%d" : "?group=%d", group);
    }
    // With no audio manager the id stays 0, and Build fails at the next check.
    if (AudioManager* audio = AudioManager::m_instance)
        m_soundId = audio->Add(m_voiceName, true);
    if (m_soundId == 0)
        return Fail("Cannot load sound for StoryboardBubble!", __LINE__);

    if (!(font = speechInfo->GetTable("font")))
        return Fail("No font table in StoryboardBubble!", __LINE__);

    // With an empty image name the image sprite gets no texture, and StartIntro and StartOutro
    // then skip its fade.
    str const image = own->GetString("image", str());
    if (image.length()) {
        m_imageSprite->SetTexture(TTexture::Get(image, 0));
        m_imageTransform.SetX(static_cast<float>(own->GetNumber("x", 0)));
        m_imageTransform.SetY(static_cast<float>(own->GetNumber("y", 0)));
        m_imageSprite->mDrawSpec.mCenter = TVec2(static_cast<float>(own->GetNumber("xcenter", 0)),
                                                 static_cast<float>(own->GetNumber("ycenter", 0)));
        m_imageSprite->mDrawSpec.mFlags |= kDrawUseCenter;
        // The image starts invisible until StartIntro fades it to the intro alpha.
        m_imageSprite->mDrawSpec.mAlpha = 0.0f;
    }

    str const text = nbLocalisedText(own->GetString("text", str()));
    // Entry 2 of the font table is the line height. It is doubled because the text is laid out at
    // twice the size and drawn at half scale.
    unsigned int lineHeight = LuaBind::ToUnsigned(font->GetNumber(2, 0) * 2.0);

    // Twice the bounds about their (integer) centre.
    int const x = LuaBind::ToInt(bounds->GetNumber("x", 0));
    int const y = LuaBind::ToInt(bounds->GetNumber("y", 0));
    int const left = x;
    int const top = y;
    int const right = nbSaturateInt(int64_t(x) + LuaBind::ToInt(bounds->GetNumber("w", 0)));
    int const bottom = nbSaturateInt(int64_t(y) + LuaBind::ToInt(bounds->GetNumber("h", 0)));
    // For x=10, y=20, w=30, h=10: right is 40 and bottom is 30, so the centre is (25,25). The
    // doubled box is then left -5, right 55, top 15, bottom 35, which is 60 by 20.
    int64_t const cx = left + (int64_t(right) - left) / 2;
    int64_t const cy = top + (int64_t(bottom) - top) / 2;
    m_textRect.left = nbSaturateInt(cx - 2 * (cx - left));
    m_textRect.right = nbSaturateInt(cx + 2 * (right - cx));
    m_textRect.top = nbSaturateInt(cy - 2 * (cy - top));
    m_textRect.bottom = nbSaturateInt(cy + 2 * (bottom - cy));
    unsigned int const width = Extent(m_textRect.left, m_textRect.right);
    unsigned int const height = Extent(m_textRect.top, m_textRect.bottom);

    str const fontName = font->GetString(1, str());
    m_textGraphic = TTextGraphic::Create(text, width, height, TTextGraphic::kCenter, fontName.c_str(), lineHeight,
                                         font->GetColor(3, TColor()));
    // While the text would still scroll, the line height drops one step at a time. It stops at
    // kMinLineHeight even if the text still overflows.
    while (m_textGraphic->GetMaxScroll(1.0f, 0) != 0 && lineHeight > kMinLineHeight)
        m_textGraphic->SetLineHeight(--lineHeight);
    m_textGraphic->SetFlags(TTextGraphic::kCenter | TTextGraphic::kVCenter);
    m_textGraphic->SetNoBlend();

    m_textSprite->mDrawSpec.mAlpha = 0.0f;
    // The sprite sits at the doubled box's integer centre, which equals the bounds' centre. In the
    // example above, -5 + 30 = 25 and 15 + 10 = 25.
    m_textTransform.SetX(std::floor(static_cast<float>(m_textRect.left + (int64_t(m_textRect.right) - m_textRect.left) / 2)));
    m_textTransform.SetY(std::floor(static_cast<float>(m_textRect.top + (int64_t(m_textRect.bottom) - m_textRect.top) / 2)));
    // Half scale brings the doubled texture back over the original bounds.
    m_textTransform.SetXYZscale(0.5f, 0.5f, 0.5f);
    return true;
}

StoryboardBubble::~StoryboardBubble()
{
    // The voice is deleted only if it was registered and the audio manager still exists.
    if (m_soundId && AudioManager::m_instance)
        AudioManager::m_instance->Delete(m_soundId, false);
    if (m_textGraphic)
        TTextGraphic::Destroy(m_textGraphic);
    m_textGraphic = nullptr;
}

bool StoryboardBubble::CreateTextures()
{
    // A bubble whose Build stopped before the text graphic was made has nothing to render, and
    // that counts as success.
    if (!m_textGraphic)
        return true;
    // The texture is made only on the first call, at the size of the doubled text box, such as 60
    // by 20.
    if (!m_textSprite->mTexture)
        m_textSprite->SetTexture(TTexture::Create(Extent(m_textRect.left, m_textRect.right),
                                                  Extent(m_textRect.top, m_textRect.bottom), true));
    std::shared_ptr<TTexture> const texture = m_textSprite->mTexture;
    if (!texture) {
        LogError("TTexture::Create failed", str(__FILE__), __LINE__, false);
        return false;
    }
    // Nearest filtering for the render only: the mode is the renderer's,
    // and every later frame of the game would be drawn unfiltered.
    TRenderer* renderer = TRenderer::PeekInstance();
    TRenderer::EFilteringMode const previous = renderer ? renderer->GetFilteringMode() : TRenderer::kFilterLinear;
    if (renderer)
        renderer->SetFilteringMode(TRenderer::kFilterPoint);
    m_textGraphic->Draw(TVec2(0, 0), Extent(m_textRect.top, m_textRect.bottom), 1.0f, 0, 1.0f, texture);
    if (renderer)
        renderer->SetFilteringMode(previous);
    // The sprite's centre is the texture's floored midpoint, so it is placed and scaled about the
    // text's middle: a 60 by 20 texture gives (30,10).
    m_textSprite->mDrawSpec.mCenter = TVec2(std::floor(static_cast<float>(texture->GetWidth()) * 0.5f),
                                            std::floor(static_cast<float>(texture->GetHeight()) * 0.5f));
    m_textSprite->mDrawSpec.mFlags |= kDrawUseCenter;
    return true;
}

void StoryboardBubble::Fade(TM_Transform2D& transform, float start, float end)
{
    // Every fade of the bubble, intro or outro, runs for the panel's timeanimate.
    nbRunSet(transform, {new TM_Alpha(m_animationTime, end, start, 0, TM_Instruction::ms_introOutro, true)});
}

void StoryboardBubble::StartIntro(TSoundCallBack& listener)
{
    // The listener hears when the voice ends; in a cell this is SoundComplete, which sets the
    // cell's m_bubbleReady.
    if (m_soundId && AudioManager::m_instance)
        AudioManager::m_instance->Play(m_soundId, new SoundPlayData(false, &listener, 0));
    // The bubble is marked playing even when no voice could start. Finish, Pause and Resume check
    // the id and the manager again.
    m_voicePlaying = true;
    if (m_imageSprite->mTexture)
        Fade(m_imageTransform, 0.0f, m_introAlpha);
    // The text fades in even when the bubble has no image.
    Fade(m_textTransform, 0.0f, m_introAlpha);
}

void StoryboardBubble::StartOutro()
{
    m_voicePlaying = false;
    // ms_useCurrent starts the outro from whatever alpha the intro had reached, so an outro during
    // the fade-in does not jump.
    if (m_imageSprite->mTexture)
        Fade(m_imageTransform, TM_Instruction::ms_useCurrent, m_outroAlpha);
    Fade(m_textTransform, TM_Instruction::ms_useCurrent, m_outroAlpha);
}

void StoryboardBubble::Finish()
{
    // Only a voice still marked playing is stopped. StartOutro has already cleared the flag, so
    // after an outro the voice is left to finish.
    if (m_voicePlaying) {
        m_voicePlaying = false;
        if (m_soundId && AudioManager::m_instance)
            AudioManager::m_instance->Stop(m_soundId);
    }
    StartOutro();
}

void StoryboardBubble::Pause()
{
    if (m_voicePlaying && m_soundId && AudioManager::m_instance)
        AudioManager::m_instance->Pause(m_soundId);
    // Both transforms are paused, even when the image transform has nothing to fade.
    nbPauseTransforms(true, {&m_imageTransform, &m_textTransform});
}

void StoryboardBubble::Resume()
{
    if (m_voicePlaying && m_soundId && AudioManager::m_instance)
        AudioManager::m_instance->Resume(m_soundId);
    nbPauseTransforms(false, {&m_imageTransform, &m_textTransform});
}
