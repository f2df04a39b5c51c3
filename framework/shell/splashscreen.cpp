/*
 * Plays the start-up sequence as a state machine stepped by OnTaskAnimate: an optional branding
 * picture and its fade, then the logo built from its own visible pixels flying into place on a
 * screen-sized reveal texture, a hold while a second image fades in, and a fade to black.
 * PostChildrenInit must run first: it creates the volume groups, reads the timings, loads pictures
 * and sound, and queues assets that the animate task preloads one per tick. The script's hand-over
 * string runs once, after the black fade ends and the queue is empty. A click or key skips to the
 * next outro; Draw chooses the sprites by state and PostDraw lays the black fade over all.
 */
#include "framework/shell/splashscreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/audio/audiomanager.h"
#include "framework/core/descriptioncheck.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/screens/screenutils.h"
#include "nblib/files/file.h"
#include "nblib/lua/lua.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/text.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

// The logical screen that every position, the reveal texture and the branding fit are measured in.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr float kPi = 3.14159265358979f;

static nbDescriptionSchemaRegistrar const s_keys({
    "SplashScreen",
    "GameWindow",
    "The start-up logo sequence: branding picture, logo from flying pixels, hold, fade to black; then the main menu.",
    {{"soundgroups", TKeyKind::Table, true, "the volume groups to create: lists \"music\" and \"sfx\"",
      "SplashScreen.soundgroups"},
     {"publisherduration", TKeyKind::Number, false, "time the branding picture stays before fading, ms"},
     {"publisheroutro", TKeyKind::Number, false, "length of the branding picture's fade-out, ms"},
     {"quillfenintro", TKeyKind::Number, false, "length of the logo's flying-pixel intro, ms"},
     {"quillfenduration", TKeyKind::Number, false, "length of the hold after the intro, ms"},
     {"quillfenoutro", TKeyKind::Number, false, "length of the fade to black, ms"},
     {"screen1", TKeyKind::String, false, "image of the logo that the pixels assemble (at most 800 x 600)"},
     {"screen2", TKeyKind::String, false, "image that fades in behind the logo during the hold"},
     {"soundlogo", TKeyKind::String, false, "sound played when the logo intro starts"},
     {"assets", TKeyKind::Table, false, "assets to preload, one per tick: lists \"graphics\" and \"audio\"",
      "SplashScreen.assets"}}});
// The pictures the splash shows must be there: the logo's pixels are read
// from its picture, and without it the splash shows nothing.
static void CheckSplashImages(lua_State* L, int t, TDescriptionRuleReport const& report)
{
    // Only the values that are strings are checked; an empty name is not reported.
    for (char const* key : {"screen1", "screen2"}) {
        lua_pushstring(L, key);
        lua_rawget(L, t);
        if (lua_type(L, -1) == LUA_TSTRING) {
            str const name(lua_tostring(L, -1));
            if (name.length() && !nbFindImageFile(name).length())
                report(std::string(key) + ": image \"" + name.c_str() + "\" is missing" +
                       (std::string(key) == "screen1" ? ": the logo has no pixels to assemble" : ""));
        }
        lua_pop(L, 1);
    }
}
// Binds the image check to every SplashScreen description.
static nbDescriptionRuleRegistrar const s_imageRule("SplashScreen", &CheckSplashImages);
static nbDescriptionSchemaRegistrar const s_groupKeys({
    "SplashScreen.soundgroups",
    nullptr,
    "Volume groups, each list flat pairs of group id and level (0 to 1).",
    {{"music", TKeyKind::Table, true, "pairs of group id and level under the music group 1001"},
     {"sfx", TKeyKind::Table, true, "pairs of group id and level under the effects group 1000"}}});
static nbDescriptionSchemaRegistrar const s_assetKeys({
    "SplashScreen.assets",
    nullptr,
    "Names to preload while the splash plays.",
    {{"graphics", TKeyKind::Table, false, "image names, loaded last first"},
     {"audio", TKeyKind::Table, false, "sound names of audio/snd.txt, loaded last first after the images"}}});

// The names of a list, in order.
void AppendNames(TLuaTable const* list, std::vector<str>& names)
{
    if (!list)
        return;
    int const count = list->GetSize();
    // Lua lists count from 1; an entry that is not a string comes out as an empty name.
    for (int i = 1; i <= count; ++i)
        names.push_back(list->GetString(i, str()));
}

void FadeTo(TM_Transform& target, unsigned int duration, float to, float from = TM_Instruction::ms_useCurrent)
{
    // One alpha instruction from `from` (by default the current alpha) to `to` over `duration` ms.
    nbRunSet(target, {new TM_Alpha(duration, to, from, 0, TM_Instruction::ms_introOutro, true)});
}

// The first top-level resource whose name starts "screenbranding"; empty
// when there is none or when that first one is a ".db" file.
str FindBranding()
{
    str name;
    if (!TFile::GetNextFile(str("screenbranding"), &name, false))
        return str();
    if (std::string(name.c_str()).find(".db") != std::string::npos)
        return str();
    return name;
}

// Each output pixel the mean of the source pixels it covers, channel by
// channel (the box filter of a plain shrink).
void Shrink(TColor32 const* from, unsigned int fromPitch, unsigned int fw, unsigned int fh, TColor32* to,
            unsigned int toPitch, unsigned int tw, unsigned int th)
{
    for (unsigned int y = 0; y < th; ++y) {
        // The source rows a target row covers. Example: 1000 rows shrunk to 600: row 0 covers row
        // 0, row 1 covers rows 1 and 2. The max keeps at least one source row, so the count is
        // never 0.
        unsigned int const y0 = y * fh / th, y1 = std::max(y0 + 1, (y + 1) * fh / th);
        for (unsigned int x = 0; x < tw; ++x) {
            unsigned int const x0 = x * fw / tw, x1 = std::max(x0 + 1, (x + 1) * fw / tw);
            unsigned long sum[4] = {0, 0, 0, 0};
            for (unsigned int sy = y0; sy < y1; ++sy)
                for (unsigned int sx = x0; sx < x1; ++sx) {
                    unsigned int const v = from[static_cast<size_t>(sy) * fromPitch + sx].mValue;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (v >> (8 * c)) & 0xFF;
                }
            unsigned long const count = static_cast<unsigned long>(x1 - x0) * (y1 - y0);
            unsigned int v = 0;
            for (int c = 0; c < 4; ++c)
                v |= static_cast<unsigned int>((sum[c] + count / 2) / count) << (8 * c);
            to[static_cast<size_t>(y) * toPitch + x] = TColor32(v);
        }
    }
}

// The branding picture, ready to draw. One beyond the texture size limit
// is read into memory (the loader's "slow" option) and shrunk here to fit
// the screen; any other loads as a plain texture, the screen's scale
// fitting it when it is larger than the screen.
std::shared_ptr<TTexture> LoadBranding(str const& name)
{
    unsigned int w = 0, h = 0;
    {
        // The "?slow" suffix opens the picture whole in memory, so its true size can be read even
        // beyond the texture limit.
        std::shared_ptr<TTexture> const whole = TTexture::Get(name + str("?slow"), 0);
        if (!whole)
            return nullptr;
        w = whole->GetWidth();
        h = whole->GetHeight();
        if (w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
            // Fits the picture inside 800 x 600 keeping its shape. Example: 4000 x 3000 gives
            // min(0.2, 0.2), that is 800 x 600.
            float const scale = std::min(static_cast<float>(kScreenWidth) / static_cast<float>(w),
                                         static_cast<float>(kScreenHeight) / static_cast<float>(h));
            unsigned int const tw = std::max(1u, static_cast<unsigned int>(std::lround(w * scale)));
            unsigned int const th = std::max(1u, static_cast<unsigned int>(std::lround(h * scale)));
            std::shared_ptr<TTexture> fitted = TTexture::Create(tw, th, true);
            TColor32 *from = nullptr, *to = nullptr;
            unsigned int fromPitch = 0, toPitch = 0;
            if (!fitted || !whole->Lock(&from, &fromPitch) || !from)
                return nullptr;
            bool const locked = fitted->Lock(&to, &toPitch) && to;
            if (locked)
                Shrink(from, fromPitch, w, h, to, toPitch, tw, th);
            // The source is unlocked whether or not the target could be locked.
            whole->Unlock();
            if (!locked)
                return nullptr;
            fitted->Unlock();
            return fitted;
        }
    }
    // A picture within the surface limit is loaded again by its plain name, as an ordinary
    // texture.
    return TTexture::Get(name, 0);
}

}  // namespace

TWindow* SplashScreenDynamicCreate() { return new SplashScreen(); }

intptr_t SplashScreen::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("SplashScreen", &SplashScreenDynamicCreate);
    return id;
}

SplashScreen::SplashScreen()
    : m_renderer(TRenderer::PeekInstance()),
      m_branding(TSprite::Create(0)),
      m_logoSource(TSprite::Create(0)),
      m_secondImage(TSprite::Create(0)),
      m_brandingTransform(m_branding->mDrawSpec),
      m_secondImageTransform(m_secondImage->mDrawSpec),
      m_blackTransform(m_blackSpec),
      m_copyrightTransform(m_copyrightSpec),
      m_reveal(TSprite::Create(0))
{
    // The screen-sized target that the flying pixels are drawn into, shown by the m_reveal sprite.
    m_revealTexture = TTexture::Create(kScreenWidth, kScreenHeight, true);
    m_reveal->SetTexture(m_revealTexture);
    // Takes the focus so that key presses reach OnKeyDown and skip the splash.
    AddKindFlags(kCanFocus);
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->SetFocusWindow(this);
}

SplashScreen::~SplashScreen()
{
    if (m_logoSound && AudioManager::m_instance)
        AudioManager::m_instance->Delete(m_logoSound, false);
    // The transforms take their running animations with them.
    m_revealTransform.reset();
}

void SplashScreen::AddGroups(TLuaTable& list, int parent)
{
    AudioManager* audio = AudioManager::m_instance;
    int const count = list.GetSize();
    // Flat pairs: {5, 0.8, 6, 1} adds groups 5 and 6 under the parent at levels 0.8 and 1; a
    // trailing id without a level gets level 0.
    for (int i = 1; i <= count; i += 2) {
        int const id = LuaBind::ToInt(list.GetNumber(i, 0));
        float const level = static_cast<float>(list.GetNumber(i + 1, 0));
        if (audio)
            audio->AddGroupVolume(parent, id, level);
    }
}

void SplashScreen::PostChildrenInit(TWindowStyle& style)
{
    {
        nbHeldTable groups, music, sfx;
        groups = nbStyleTable(style, "soundgroups");
        // A missing group table stops the set-up before anything else runs, the base class's
        // PostChildrenInit included.
        if (!groups) {
            LogError("soundgroups", str(__FILE__), __LINE__, true);
            return;
        }
        music = nbOnlyTable(groups->GetTable("music"));
        if (!music) {
            LogError("musicgroups", str(__FILE__), __LINE__, true);
            return;
        }
        AddGroups(*music, 1001);
        sfx = nbOnlyTable(groups->GetTable("sfx"));
        if (!sfx) {
            LogError("sfxgroups", str(__FILE__), __LINE__, true);
            return;
        }
        AddGroups(*sfx, 1000);
    }

    // All five are in ms; a missing key gives 0, so that stage ends on its first tick.
    m_publisherDuration = LuaBind::ToUnsigned(style.GetNumber(str("publisherduration"), 0));
    m_publisherOutro = LuaBind::ToUnsigned(style.GetNumber(str("publisheroutro"), 0));
    m_logoIntro = LuaBind::ToUnsigned(style.GetNumber(str("quillfenintro"), 0));
    m_logoHold = LuaBind::ToUnsigned(style.GetNumber(str("quillfenduration"), 0));
    m_logoOutro = LuaBind::ToUnsigned(style.GetNumber(str("quillfenoutro"), 0));

    str const logo = style.GetString(str("screen1"), str());
    str const second = style.GetString(str("screen2"), str());
    // The logo's pixels are read from this texture only when the intro starts.
    m_logoSource->SetTexture(logo.length() ? TTexture::Get(logo, 0) : nullptr);
    std::shared_ptr<TTexture> secondTexture = second.length() ? TTexture::Get(second, 0) : nullptr;
    m_secondImage->SetTexture(secondTexture);
    if (secondTexture) {
        m_secondImageTransform.m_width = secondTexture->GetWidth();
        m_secondImageTransform.m_height = secondTexture->GetHeight();
    }
    // The second image sits at the screen's middle and starts invisible; the hold fades it in.
    m_secondImageTransform.SetAnchor(5);
    m_secondImageTransform.SetX(kScreenWidth / 2);
    m_secondImageTransform.SetY(kScreenHeight / 2);
    m_secondImageTransform.SetAlpha(0);
    m_blackTransform.SetAlpha(0);

    str const sound = style.GetString(str("soundlogo"), str());
    if (sound.length() && AudioManager::m_instance)
        m_logoSound = AudioManager::m_instance->Add(sound, false);

    // With a branding picture the sequence starts on it; without one the logo intro begins at
    // once.
    str const branding = FindBranding();
    if (branding.length()) {
        if (std::shared_ptr<TTexture> texture = LoadBranding(branding)) {
            float const w = static_cast<float>(texture->GetWidth());
            float const h = static_cast<float>(texture->GetHeight());
            // A picture within the surface limit but larger than the screen is scaled down at draw
            // time. Example: 1024 x 768 is scaled by 0.78125.
            if ((w > kScreenWidth || h > kScreenHeight) && w > 0 && h > 0)
                m_branding->mDrawSpec.mMatrix.Scale(std::min(kScreenWidth / w, kScreenHeight / h));
            m_branding->SetTexture(texture);
            m_brandingTransform.m_width = texture->GetWidth();
            m_brandingTransform.m_height = texture->GetHeight();
            m_brandingTransform.SetAnchor(5);
            m_brandingTransform.SetX(kScreenWidth / 2);
            m_brandingTransform.SetY(kScreenHeight / 2);
        }
    } else {
        StartQuillfenIntro();
    }

    TWindow* found = GetChildWindow(str("copyright"), -1);
    if (found && found != this && found->IsKindOf(TText::ClassId())) {
        m_copyright = static_cast<TText*>(found);
        m_copyright->SetAlpha(0);
    }

    {
        nbHeldTable assets, graphics, audio;
        assets = nbStyleTable(style, "assets");
        if (assets) {
            graphics = nbOnlyTable(assets->GetTable("graphics"));
            audio = nbOnlyTable(assets->GetTable("audio"));
            AppendNames(graphics, m_graphics);
            AppendNames(audio, m_audio);
        } else {
            // With no asset table nothing is pending, so the hand-over is not held back.
            m_assetsPending = false;
        }
    }

    if (TModalWindow* modal = FindParentModal())
        modal->SetDefaultFocus(this);
    GameWindow::PostChildrenInit(style);
}

bool SplashScreen::OnTaskAnimate()
{
    // Frames while the window is not active neither load assets nor advance the sequence.
    if (GetState() != kActive)
        return true;

    // One asset per tick: graphics from the list's end, then audio, then on the tick after the
    // last one the queue is marked done.
    if (m_assetsPending) {
        Settings* settings = Settings::m_instance;
        if (!m_graphics.empty()) {
            if (settings)
                settings->AddAsset(m_graphics.back(), false);
            m_graphics.pop_back();
        } else if (!m_audio.empty()) {
            if (settings)
                settings->AddAsset(m_audio.back(), true);
            m_audio.pop_back();
        } else {
            m_assetsPending = false;
        }
    }

    // Time since the current stage began; each Start function sets it back to 0.
    m_elapsed += static_cast<unsigned int>(nbFrameDelta());

    switch (m_splashState) {
    case kPublisher:
        if (m_elapsed >= m_publisherDuration)
            StartPublisherOutro();
        break;
    case kPublisherOutro:
        if (m_elapsed >= m_publisherOutro)
            StartQuillfenIntro();
        break;
    // The logo sound starts on the intro's first tick, and the tick goes on into kLogoIntro so
    // that frame already draws pixels.
    case kLogoIntroStarting:
        if (m_logoSound && AudioManager::m_instance)
            AudioManager::m_instance->Play(m_logoSound, new SoundPlayData(false, nullptr, 0));
        m_splashState = kLogoIntro;
        [[fallthrough]];
    case kLogoIntro:
        if (m_elapsed > m_logoIntro)
            StartQuillfenDuration();
        else
            UpdateQuillfenIntro();
        break;
    case kLogoHold:
        if (m_elapsed > m_logoHold)
            StartQuillfenOutro();
        else
            UpdateQuillfenDuration();
        break;
    case kOutro:
        // m_handedOver makes the hand-over run once, though later ticks stay in kOutro.
        if (m_elapsed >= m_logoOutro && !m_assetsPending && !m_handedOver) {
            m_handedOver = true;
            if (TScript* script = nbWindowScript())
                script->DoLuaString(str(ms_handOver));
        }
        break;
    default:
        break;
    }
    return GameWindow::OnTaskAnimate();
}

void SplashScreen::StartPublisherOutro()
{
    FadeTo(m_brandingTransform, m_publisherOutro, 0);
    m_splashState = kPublisherOutro;
    m_elapsed = 0;
}

void SplashScreen::StartQuillfenIntro()
{
    m_splashState = kLogoIntroStarting;
    m_elapsed = 0;

    std::shared_ptr<TTexture> logo = m_logoSource->mTexture;
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!logo || !logo->Lock(&pixels, &pitch) || !pixels) {
        LogError("Failed to lock texture", str(__FILE__), __LINE__, false);
        return;
    }
    // Seeded from the clock, so each run scatters the pixels differently.
    m_random.Seed(DeltaTime::Now());
    // A padded texture is wider than its image: read the image's own size
    // through the lock's row pitch.
    int const w = static_cast<int>(std::min(logo->GetWidth(), pitch));
    int const h = static_cast<int>(logo->GetHeight());
    unsigned int const mask = g_alphaMask;
    // A first pass counts the visible pixels, so the second fills the records without
    // reallocating.
    size_t count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<size_t>(y) * pitch + x].mValue & mask)
                ++count;
    m_records.clear();
    m_records.reserve(count);
    // The row jitter spans a fifth of the height; at least one row, so that
    // a logo under five rows tall still works.
    int const jitter = std::max(1, h / 5);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            TColor32 const pixel = pixels[static_cast<size_t>(y) * pitch + x];
            if (!(pixel.mValue & mask))
                continue;
            LogoPixel record;
            record.colour = pixel;
            record.xOffset = static_cast<float>(x) - static_cast<float>(w) * 0.5f;
            // Shifted to 31 bits, so r1 / 2^31 lies in [0, 1) and the speed in [0.25, 0.583).
            unsigned int const r1 = m_random.Rand32() >> 1;
            unsigned int const r2 = m_random.Rand32() >> 1;
            float const speed = (static_cast<float>(r1) / 2147483648.0f) / 3.0f + 0.25f;
            // Example: h 100 gives jitter 20 and h / 10 = 10, so row runs from y - 9 to y + 10
            // before the clamp.
            int row = y - (static_cast<int>(r2 % static_cast<unsigned int>(jitter)) - h / 10);
            row = std::clamp(row, 0, h - 1);
            // A larger threshold brings a pixel home sooner: one of 0.3 is home by progress 0.7,
            // so lower rows arrive first.
            record.threshold = (static_cast<float>(row) / static_cast<float>(h)) * speed;
            // The spiral's whole angle, just over three turns, set so the pixel lands with radius
            // 0.
            record.phase = (record.threshold + 6.0f) * kPi;
            record.yOffset = static_cast<float>(y) - static_cast<float>(h) * 0.5f;
            m_records.push_back(record);
        }
    }
    logo->Unlock();
    if (m_revealTexture)
        m_revealTexture->Clear();

    m_revealTransform = std::make_unique<TM_Transform2D>(m_reveal->mDrawSpec);
    m_revealTransform->m_width = kScreenWidth;
    m_revealTransform->m_height = kScreenHeight;
    m_revealTransform->SetAnchor(5);
    m_revealTransform->SetX(kScreenWidth / 2);
    m_revealTransform->SetY(kScreenHeight / 2);
    // The reveal starts faint and reaches full alpha at the end of the hold.
    m_revealTransform->SetAlpha(0.2f);
    FadeTo(*m_revealTransform, m_logoIntro + m_logoHold, 1);
    if (m_copyright)
        FadeTo(m_copyrightTransform, 250, 1, 0);
}

bool SplashScreen::LockAndFadeTrail(TColor32** pixels, unsigned int* pitch)
{
    if (!m_revealTexture || !m_revealTexture->Lock(pixels, pitch) || !*pixels) {
        LogError("Failed to lock texture", str(__FILE__), __LINE__, false);
        return false;
    }
    unsigned int const mask = g_alphaMask;
    // Each call takes 4 from every pixel's alpha, so earlier positions leave a fading trail; an
    // alpha under 4 is left as it is.
    unsigned int const step = 4u << g_alphaShift;
    // Never past the row pitch, so a narrow texture is not written into the next row.
    unsigned int const w = std::min<unsigned int>(kScreenWidth, *pitch);
    for (unsigned int y = 0; y < kScreenHeight; ++y) {
        TColor32* row = *pixels + static_cast<size_t>(y) * *pitch;
        for (unsigned int x = 0; x < w; ++x) {
            unsigned int const a = row[x].mValue & mask;
            if (a >= step)
                row[x].mValue = (row[x].mValue & ~mask) | (a - step);
        }
    }
    return true;
}

void SplashScreen::UpdateQuillfenIntro()
{
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!LockAndFadeTrail(&pixels, &pitch))
        return;
    // With no intro time every pixel is home at once (no 0 / 0).
    float const progress = m_logoIntro ? static_cast<float>(m_elapsed) / static_cast<float>(m_logoIntro) : 1.0f;
    unsigned int const w = std::min<unsigned int>(kScreenWidth, pitch);
    // Walked from the end, so where two pixels land on one spot the earlier record is written last
    // and stays.
    for (size_t i = m_records.size(); i-- > 0;) {
        LogoPixel const& record = m_records[i];
        float const p = std::min(progress + record.threshold, 1.0f);
        float const angle = p * record.phase;
        // The radius shrinks from 400 at p = 0 to 0 at p = 1.
        float const radius = (record.phase - angle) * 400.0f / record.phase;
        float const depth = std::sin(angle) * radius + 600.0f;
        // At p = 1 the angle is the full phase and the depth 600, so fy = yOffset + 300 and fx =
        // xOffset + 400, the pixel's home around the screen's middle. At p = 0 every pixel lies at
        // (800, 0), just off the right edge.
        float const fy = (((record.yOffset + 300.0f) * p - 300.0f) * 600.0f) / depth + 300.0f;
        float const fx = (radius * std::cos(angle) * 600.0f) / depth + p * record.xOffset + 400.0f;
        // Tested as floats: the truncation of a far point would overflow.
        if (!(fx > -1.0f && fx < static_cast<float>(w) && fy > -1.0f && fy < kScreenHeight))
            continue;
        int const x = static_cast<int>(fx);
        int const y = static_cast<int>(fy);
        if (x < 0 || y < 0)
            continue;
        pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] = record.colour;
    }
    m_revealTexture->Unlock();
}

void SplashScreen::StartQuillfenDuration()
{
    // The second image fades in over the hold, behind the reveal.
    FadeTo(m_secondImageTransform, m_logoHold, 1);
    m_splashState = kLogoHold;
    m_elapsed = 0;
}

void SplashScreen::UpdateQuillfenDuration()
{
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!LockAndFadeTrail(&pixels, &pitch))
        return;
    unsigned int const w = std::min<unsigned int>(kScreenWidth, pitch);
    for (size_t i = m_records.size(); i-- > 0;) {
        LogoPixel const& record = m_records[i];
        // Each pixel is drawn at its home around the screen's middle every tick, as the trail fade
        // would otherwise dim it.
        float const fx = record.xOffset + 400.0f;
        float const fy = record.yOffset + 300.0f;
        // A logo larger than the screen is clipped, not written past it.
        if (!(fx >= 0.0f && fx < static_cast<float>(w) && fy >= 0.0f && fy < kScreenHeight))
            continue;
        pixels[static_cast<size_t>(fy) * pitch + static_cast<size_t>(fx)] = record.colour;
    }
    m_revealTexture->Unlock();
}

void SplashScreen::StartQuillfenOutro()
{
    // The black overlay and the logo sound fade together over the outro.
    FadeTo(m_blackTransform, m_logoOutro, 1);
    m_splashState = kOutro;
    m_elapsed = 0;
    if (m_logoSound && AudioManager::m_instance)
        AudioManager::m_instance->TempFadeOut(m_logoOutro, true, m_logoSound);
}

void SplashScreen::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // The 2D mode is ended below only when this call began it.
    bool const entered = renderer->Begin2d();
    GameWindow::Draw();
    nbDrawScreenQuad(1.0f);
    TDrawSpec const identity;
    // kLogoIntroStarting lasts until the next animate tick and draws nothing here.
    switch (m_splashState) {
    case kPublisher:
    case kPublisherOutro:
        m_branding->Draw(identity);
        break;
    case kLogoIntro:
        if (m_copyright)
            m_copyright->SetAlpha(m_copyrightSpec.mAlpha);
        m_reveal->Draw(identity);
        break;
    case kLogoHold:
    case kOutro:
        m_secondImage->Draw(identity);
        m_reveal->Draw(identity);
        break;
    default:
        break;
    }
    if (entered)
        renderer->End2d();
}

void SplashScreen::PostDraw()
{
    // Drawn after everything else, so the black fade covers the children too.
    if (m_splashState == kOutro && m_blackSpec.mAlpha > 0.0f) {
        TRenderer* renderer = TRenderer::PeekInstance();
        bool const entered = renderer && renderer->Begin2d();
        nbDrawScreenQuad(m_blackSpec.mAlpha);
        if (entered)
            renderer->End2d();
    }
    GameWindow::PostDraw();
}

bool SplashScreen::OnMouseDown(TPoint const&)
{
    // A click skips the current picture to its outro; in the intro and hold it goes straight to
    // the fade to black; in the other states it does nothing, but it is still consumed.
    switch (m_splashState) {
    case kPublisher:
        StartPublisherOutro();
        break;
    case kLogoIntro:
    case kLogoHold:
        StartQuillfenOutro();
        break;
    default:
        break;
    }
    return true;
}

// Any key acts as a click.
bool SplashScreen::OnKeyDown(char, unsigned int) { return OnMouseDown(TPoint()); }
