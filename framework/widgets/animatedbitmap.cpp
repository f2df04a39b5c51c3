/*
 * Drives a picture that is either one animated texture of several frames or a list of single
 * textures stepped by time. It can also carry child bitmaps, shown all at once or one at a time,
 * and six timed actions. Both constructors pass a Lua table or a window style through one Reader,
 * so Construct reads every key the same way: it loads assets, sets the frame mode and starts any
 * described actions and children. Each Update advances frames by the frame delta, feeds sounds,
 * updates children and fires action countdowns. After every call that may destroy the bitmap, it
 * checks m_life.
 */
#include "framework/widgets/animatedbitmap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "framework/motion/deltatime.h"
#include "framework/core/frameworkutils.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "nblib/files/file.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowstyle.h"
#include "framework/audio/soundeffect.h"
#include "framework/motion/transformsets.h"
#include "framework/core/descriptionkeys.h"

// Sound calls go through these replaceable hooks. The create hook loads an effect only when one
// was made. Update skips a null update hook, and ForEachSound skips any null hook.
AnimatedBitmap::SoundHooks AnimatedBitmap::ms_sound = {
    [](TLuaTable* description) {
        std::shared_ptr<SoundEffect> effect = SoundEffect::Create(description);
        if (effect)
            effect->Load();
        return effect;
    },
    [](SoundEffect* effect) { effect->Play(nullptr); },
    [](SoundEffect* effect, unsigned int elapsed) { effect->Update(elapsed); },
    [](SoundEffect* effect) { effect->Pause(); },
    [](SoundEffect* effect) { effect->Resume(); },
};

// --- Reading descriptions ---

// The getters the two constructors read through: a Lua table's, or a
// window style's with its default-style fallback and its truth rule.
class AnimatedBitmap::Reader {
public:
    virtual ~Reader() {}
    virtual double Number(char const* key, double defaultValue) = 0;
    virtual str String(char const* key) = 0;
    virtual bool Bool(char const* key, bool defaultValue) = 0;
    virtual TColor Colour(char const* key, TColor const& defaultValue) = 0;
    // A new handle owned by the caller; null when the key holds no table.
    virtual TLuaTable* Table(char const* key) = 0;
};

class AnimatedBitmap::TableReader : public AnimatedBitmap::Reader {
public:
    // A null table answers every key with its default, so a bitmap can be built from no
    // description at all.
    explicit TableReader(TLuaTable* table) : mTable(table) {}
    double Number(char const* key, double d) override { return mTable ? mTable->GetNumber(key, d) : d; }
    str String(char const* key) override { return mTable ? mTable->GetString(key, str()) : str(); }
    bool Bool(char const* key, bool d) override { return mTable ? mTable->GetBoolean(key, d) : d; }
    TColor Colour(char const* key, TColor const& d) override { return mTable ? mTable->GetColor(str(key), d) : d; }
    TLuaTable* Table(char const* key) override { return mTable ? mTable->GetTable(key) : nullptr; }

private:
    TLuaTable* mTable;
};

class AnimatedBitmap::StyleReader : public AnimatedBitmap::Reader {
public:
    explicit StyleReader(TWindowStyle& style) : mStyle(style) {}
    double Number(char const* key, double d) override { return mStyle.GetNumber(str(key), d); }
    str String(char const* key) override { return mStyle.GetString(str(key), str()); }
    bool Bool(char const* key, bool d) override { return mStyle.GetBool(str(key), d); }
    TColor Colour(char const* key, TColor const& d) override { return mStyle.GetColor(str(key), d); }
    TLuaTable* Table(char const* key) override
    {
        // Only a table is handed on as one.
        TLuaTable* table = mStyle.GetTable(str(key));
        // A key holding some other value still yields a handle; it is deleted here, so the caller
        // never receives a non-table.
        if (IsTable(table))
            return table;
        delete table;
        return nullptr;
    }

private:
    TWindowStyle& mStyle;
};

namespace {

unsigned int FrameDelta()
{
    // Without a DeltaTime instance the delta is 0, so frames do not advance.
    DeltaTime* time = DeltaTime::m_instance;
    return time ? time->m_delta : 0;
}

}  // namespace

bool AnimatedBitmap::IsTable(TLuaObjectWrapper const* value)
{
    return nbHoldsTable(value);
}

// --- Construction ---

AnimatedBitmap::AnimatedBitmap(TLuaTable* description) : AnimatedBitmap(TableReader(description)) {}

AnimatedBitmap::AnimatedBitmap(TWindowStyle& style) : AnimatedBitmap(StyleReader(style)) {}

// Both public constructors pass a temporary reader here. depth is read in the initializer list
// because the sprite is created with it, and the transform is bound to that sprite's draw spec.
AnimatedBitmap::AnimatedBitmap(Reader&& reader)
    : m_imageName(reader.String("image")),
      m_sprite(TAnimatedSprite::Create(LuaBind::ToInt(reader.Number("depth", 0)))),
      m_transform(m_sprite->mDrawSpec)
{
    Construct(reader);
}

AnimatedBitmap::~AnimatedBitmap() = default;

std::shared_ptr<AnimatedBitmap> AnimatedBitmap::Create(TLuaTable* description)
{
    return std::shared_ptr<AnimatedBitmap>(new AnimatedBitmap(description));
}

std::shared_ptr<AnimatedBitmap> AnimatedBitmap::Create(TWindowStyle& style)
{
    return std::shared_ptr<AnimatedBitmap>(new AnimatedBitmap(style));
}

void AnimatedBitmap::Construct(Reader& reader)
{
    m_name = reader.String("name");
    // A negative framespeed is kept only long enough to set m_forward, and is made positive after
    // the assets load.
    m_frameTime = LuaBind::ToInt(reader.Number("framespeed", 0));
    m_timeLeft = static_cast<unsigned int>(m_frameTime);
    m_cycleDelay = LuaBind::ToUnsigned(reader.Number("framespeeddelay", 0));
    // ms_noCenter stands for an absent key. LoadAssets uses the centre only when both xcenter and
    // ycenter differ from it, and the anchor flags otherwise.
    m_center.y = static_cast<float>(reader.Number("ycenter", ms_noCenter));
    m_center.x = static_cast<float>(reader.Number("xcenter", ms_noCenter));
    m_anchor = LuaBind::ToUnsigned(reader.Number("flags", 0));
    m_crossfade = reader.Bool("crossfade", false);
    m_forward = m_frameTime >= 0;
    m_fitToPixel = reader.Bool("fittopixel", false);

    // Bitmaps built in the same frame draw the same numbers.
    m_random.Seed(DeltaTime::Now());

    float const scale = static_cast<float>(reader.Number("initialscale", 1.0));
    m_transform.SetXYZscale(scale, scale, scale);
    m_transform.SetZrotation(static_cast<float>(reader.Number("rotation", 0)));
    m_transform.SetAlpha(static_cast<float>(reader.Number("initialalpha", 1.0)));
    float const y = static_cast<float>(reader.Number("y", 0));
    float const x = static_cast<float>(reader.Number("x", 0));
    m_transform.SetX(x);
    m_transform.SetY(y);
    m_sprite->mDrawSpec.mColor = reader.Colour("tint", TColor{1, 1, 1, 1});

    if (reader.Bool("initialload", true))
        LoadAssets();
    // Negating INT_MIN would overflow, so it becomes INT_MAX; for example, -80 becomes 80, with
    // m_forward left false so the frames run backwards.
    if (!m_forward)
        m_frameTime = m_frameTime == INT_MIN ? INT_MAX : -m_frameTime;
    // FrameAnimation counts the loaded frames to decide whether to animate and shows frame 0, so
    // it must follow LoadAssets.
    FrameAnimation(static_cast<unsigned int>(m_frameTime), m_crossfade, reader.String("animation"), nullptr);

    struct Starter {
        char const* key;
        void (AnimatedBitmap::*action)(TLuaTable*, Callback*);
    };
    // Each present key starts the matching action with no callback. The table handle belongs to
    // this loop and is deleted after the start.
    static constexpr Starter kActions[] = {
        {"move", &AnimatedBitmap::Move},   {"rotate", &AnimatedBitmap::Rotate}, {"alpha", &AnimatedBitmap::Alpha},
        {"fade", &AnimatedBitmap::Fade},   {"path", &AnimatedBitmap::Path},     {"scale", &AnimatedBitmap::Scale},
    };
    for (Starter const& starter : kActions) {
        if (TLuaTable* table = reader.Table(starter.key)) {
            (this->*starter.action)(table, nullptr);
            delete table;
        }
    }
    if (TLuaTable* children = reader.Table("children")) {
        Children(children);
        delete children;
    }
}

// --- Assets ---

void AnimatedBitmap::LoadAssets()
{
    bool animated = false;
    // A name giving an animated texture of two or more frames wins. Otherwise the name is used as
    // a file pattern, and its matches become the frame list.
    if (m_imageName.length() > 0) {
        std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(m_imageName, str(), str());
        if (animation && animation->GetNumFrames() >= 2) {
            m_sprite->SetTexture(animation);
            m_transform.m_height = animation->GetHeight();
            m_transform.m_width = animation->GetWidth();
            m_animating = true;
            m_nextFrame = 1;
            animated = true;
        } else {
            m_frames.clear();
            str found;
            str first;
            // Names containing .db are skipped. After the first match, only names of the same
            // length are kept: with frame01.png found first, frame2.png is skipped.
            while (TFile::GetNextFile(m_imageName, &found, false)) {
                if (found.find(str(".db")) != str::npos)
                    continue;
                if (first.length() > 0 && found.length() != first.length())
                    continue;
                if (first.length() == 0)
                    first = found;
                std::shared_ptr<TTexture> frame = TTexture::Get(found, 0);
                // A frame that fails to load ends the whole load: children are not loaded and no
                // frame is shown.
                if (!frame) {
                    LogError(found.c_str(), str(__FILE__), __LINE__, true);
                    return;
                }
                m_frames.push_back(frame);
            }
            // With no match at all, the name itself is tried as a single texture.
            if (first.length() == 0) {
                if (std::shared_ptr<TTexture> texture = TTexture::Get(m_imageName, 0))
                    m_frames.push_back(texture);
            }
        }
    }
    for (auto const& child : m_children.list)
        child->LoadAssets();
    // An animated texture has already set its size, and an empty list has nothing to show. The
    // centre and anchor below apply only to a frame list.
    if (animated || m_frames.empty())
        return;
    m_currentFrame = 0;
    m_sprite->SetTexture(m_frames[0]);
    if (m_frames[0]) {
        m_transform.m_height = m_frames[0]->GetHeight();
        m_transform.m_width = m_frames[0]->GetWidth();
    }
    // Update still steps frames only when the frame time is at least 1.
    if (m_frames.size() > 1) {
        m_animating = true;
        m_nextFrame = 1;
    }
    if (m_center.x != ms_noCenter && m_center.y != ms_noCenter) {
        m_sprite->mDrawSpec.mCenter = m_center;
        m_sprite->mDrawSpec.mFlags |= kDrawUseCenter;
    } else {
        m_transform.SetAnchor(m_anchor);
    }
}

// Children are released first. The frame list keeps its length with null entries, so FrameCount is
// unchanged and ShowFrame may set a null texture. LoadAssets clears and rebuilds the list.
void AnimatedBitmap::ReleaseAssets()
{
    for (auto const& child : m_children.list)
        child->ReleaseAssets();
    m_sprite->SetTexture(nullptr);
    for (auto& frame : m_frames)
        frame.reset();
}

// The sprite's current texture is asked first; a list frame is consulted only when the list has
// more than one entry. 0 means no texture.
unsigned int AnimatedBitmap::GetWidth() const
{
    if (m_sprite->mTexture)
        return m_sprite->mTexture->GetWidth();
    if (m_frames.size() > 1 && m_frames[m_currentFrame])
        return m_frames[m_currentFrame]->GetWidth();
    return 0;
}

unsigned int AnimatedBitmap::GetHeight() const
{
    if (m_sprite->mTexture)
        return m_sprite->mTexture->GetHeight();
    if (m_frames.size() > 1 && m_frames[m_currentFrame])
        return m_frames[m_currentFrame]->GetHeight();
    return 0;
}

// --- Frame animation ---

bool AnimatedBitmap::HasAnimatedTexture() const
{
    return m_sprite->GetAnimatedTexture() && m_sprite->GetNumFrames() >= 2;
}

int AnimatedBitmap::FrameCount() const
{
    return HasAnimatedTexture() ? m_sprite->GetNumFrames() : static_cast<int>(m_frames.size());
}

// With a frame list, its own index counts; the sprite's frame is read only when the list is empty.
int AnimatedBitmap::GetCurrentFrame() const
{
    return m_frames.empty() ? m_sprite->GetCurrentFrame() : static_cast<int>(m_currentFrame);
}

// Out-of-range indices are ignored for a frame list; an animated texture gets the index as given.
void AnimatedBitmap::ShowFrame(int frame)
{
    if (HasAnimatedTexture()) {
        m_sprite->SetCurrentFrame(frame);
    } else if (frame >= 0 && static_cast<size_t>(frame) < m_frames.size()) {
        m_currentFrame = static_cast<size_t>(frame);
        m_sprite->SetTexture(m_frames[m_currentFrame]);
    }
}

// Mode numbers: nowrap 3 runs forth and back, wrap 2 loops, and random 4 jumps. Any other name is
// 1, which stops at the end. A frame time of 0 leaves the picture still. The callback fires once,
// at the first completed cycle.
void AnimatedBitmap::FrameAnimation(unsigned int frameTime, bool crossfade, str const& mode, Callback* callback)
{
    if (mode == str("nowrap"))
        m_frameMode = 3;
    else if (mode == str("wrap"))
        m_frameMode = 2;
    else if (mode == str("random"))
        m_frameMode = 4;
    else
        m_frameMode = 1;
    m_frameTime = static_cast<int>(frameTime);
    m_crossfade = crossfade;
    m_animating = m_frameTime >= 1 && (m_frames.size() > 1 || HasAnimatedTexture());
    m_frameCallback = callback;
    m_timeLeft = static_cast<unsigned int>(m_frameTime);
    if (m_animating) {
        m_nextFrame = 1;
        ShowFrame(0);
    }
}

void AnimatedBitmap::ApplyFrameAnimation(unsigned int frameTime, bool crossfade, str const& mode)
{
    // once does not animate: a non-zero frameTime shows the last frame and 0 the first, leaving
    // the frame animation settings as they were.
    if (!(mode == str("once"))) {
        FrameAnimation(frameTime, crossfade, mode, nullptr);
        return;
    }
    if (m_frames.size() > 1)
        ShowFrame(frameTime != 0 ? static_cast<int>(m_frames.size()) - 1 : 0);
    else
        m_sprite->SetCurrentFrame(frameTime != 0 ? m_sprite->GetNumFrames() - 1 : 0);
}

// Shows m_nextFrame, clamped to the last frame, then picks the frame after it. With three frames
// in nowrap the order is 0, 1, 2, 1, 0, and only the return to 0 counts as a completed cycle.
// Random mode never completes, so it never calls the callback or adds the cycle delay. Returns
// false only when the callback destroyed the bitmap.
bool AnimatedBitmap::NextFrame()
{
    int const n = FrameCount();
    if (n < 2)
        return true;
    ShowFrame(std::min(m_nextFrame, n - 1));
    bool completed = false;
    if (m_frameMode == 4) {
        int const shown = m_nextFrame;
        // Draws again until the result differs from the frame just shown, so no frame repeats back
        // to back.
        do {
            m_nextFrame = m_random.RandRange(0, n - 1);
        } while (m_nextFrame == shown);
    } else if (!m_forward) {
        if (m_nextFrame > 0) {
            --m_nextFrame;
        } else {
            completed = true;
            if (m_frameMode == 2) {
                m_nextFrame = n - 1;
            } else if (m_frameMode == 3) {
                m_forward = true;
                m_nextFrame = 1;
            } else {
                m_animating = false;
            }
        }
    } else if (m_nextFrame < n - 1) {
        ++m_nextFrame;
    } else if (m_frameMode == 2) {
        m_nextFrame = 0;
        completed = true;
    } else if (m_frameMode == 3) {
        m_forward = false;
        m_nextFrame = n - 2;
    } else {
        m_nextFrame = n - 1;
        m_animating = false;
        completed = true;
    }
    if (!completed)
        return true;
    m_cycleCompleted = true;
    if (Callback* callback = m_frameCallback) {
        // Forgotten before the call: a callee may install the next one.
        m_frameCallback = nullptr;
        // m_life expires with the bitmap. If the callback destroyed it, nothing of it may be
        // touched, and Update stops at once.
        std::weak_ptr<char> life = m_life;
        callback->Call(&m_transform);
        if (life.expired())
            return false;
    }
    // The cycle delay lengthens the wait for the next frame: 100 ms frames with framespeeddelay
    // 500 wait 600 ms after each cycle.
    m_timeLeft += m_cycleDelay;
    return true;
}

// --- The frame ---

void AnimatedBitmap::Update()
{
    if (m_paused)
        return;
    unsigned int const dt = FrameDelta();
    // Cleared each update, so CycleCompleted tells whether this update finished a cycle;
    // UpdateChildren reads this of the shown child.
    m_cycleCompleted = false;

    if (m_animating && m_frameTime >= 1 && (!m_frames.empty() || m_sprite->mTexture)) {
        // Every frame due within dt is stepped. Example: frame time 100, 30 ms left and dt 250
        // step three frames, leaving 220, 120 and then 20 ms, so 80 ms remain on the new frame.
        if (dt <= m_timeLeft) {
            m_timeLeft -= dt;
        } else {
            unsigned int remaining = dt;
            do {
                remaining -= m_timeLeft;
                m_timeLeft = static_cast<unsigned int>(m_frameTime);
                if (!NextFrame())
                    return;
            } while (m_animating && remaining > m_timeLeft);
            // When the animation stopped inside the loop, the leftover time is dropped.
            if (m_animating)
                m_timeLeft -= remaining;
        }
    }

    if (ms_sound.update)
        for (ActionBase* record : Actions())
            if (record->sound)
                ms_sound.update(record->sound.get(), dt);

    std::weak_ptr<char> life = m_life;
    // A child's update, or an action started by a countdown, can destroy this bitmap; the weak
    // handle lets Update stop before touching it.
    UpdateChildren(dt);
    if (life.expired())
        return;
    UpdateCountdowns(dt);
}

// Modes 2 and 4 pick a child at random, possibly the same one again; the other modes go round in
// order. RandomDelay sets the wait before the next switch.
void AnimatedBitmap::ChooseNextChild()
{
    size_t const n = m_children.list.size();
    if (m_children.mode == 2 || m_children.mode == 4)
        m_children.current = static_cast<size_t>(m_random.RandRange(0, static_cast<int>(n) - 1));
    else
        m_children.current = (m_children.current + 1) % n;
    m_children.wait = static_cast<unsigned int>(RandomDelay(m_children.minDelay, m_children.maxDelay));
}

void AnimatedBitmap::UpdateChildren(unsigned int dt)
{
    std::vector<std::shared_ptr<AnimatedBitmap>>& children = m_children.list;
    if (children.empty())
        return;
    // The list may have shrunk since the last choice, so a stale index falls back to the first
    // child.
    if (m_children.current >= children.size())
        m_children.current = 0;
    // Mode 1 updates every child. Modes 2 and 3 switch only after the shown child finishes a cycle
    // and the wait runs out; other modes switch on the wait alone. In those modes only the shown
    // child is updated, so the others stand still.
    switch (m_children.mode) {
    case 1:
        // A copy: a child's update may not change the list, but stays safe if it does.
        for (std::shared_ptr<AnimatedBitmap> child : std::vector<std::shared_ptr<AnimatedBitmap>>(children))
            child->Update();
        return;
    case 2:
    case 3:
        if (children[m_children.current]->CycleCompleted()) {
            // A dt equal to the remaining wait switches at once.
            if (dt < m_children.wait) {
                m_children.wait -= dt;
                return;
            }
            ChooseNextChild();
        }
        break;
    default:
        if (dt < m_children.wait)
            m_children.wait -= dt;
        else
            ChooseNextChild();
        break;
    }
    std::shared_ptr<AnimatedBitmap> current = children[m_children.current];
    current->Update();
}

void AnimatedBitmap::UpdateCountdowns(unsigned int dt)
{
    // Signed: a delta above the countdown starts the action.
    int const step = dt > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(dt);
    std::weak_ptr<char> life = m_life;
    std::array<ActionBase*, 6> const records = Actions();
    for (int action = 0; action < 6; ++action) {
        ActionBase& record = *records[static_cast<size_t>(action)];
        // A negative countdown means the action is not scheduled.
        if (record.countdown < 0)
            continue;
        if (step < record.countdown) {
            record.countdown -= step;
            continue;
        }
        // Cleared before the action starts, so a countdown set during the start is not
        // overwritten.
        record.countdown = -1;
        StartAction(action);
        PlaySound(record);
        if (life.expired())
            return;
    }
}

// --- Drawing ---

void AnimatedBitmap::DrawSpriteWithAlpha(TDrawSpec const& spec, float alpha)
{
    m_sprite->Draw(spec.Combine(TDrawSpec(TVec2(), alpha)), -1);
}

void AnimatedBitmap::DrawImage(TDrawSpec const& spec)
{
    // The fraction of the shown frame still to come; a frame time of 0
    // has nothing to blend to.
    float const f = m_frameTime > 0 ? static_cast<float>(m_timeLeft) / static_cast<float>(m_frameTime) : 1.0f;
    if (!m_frames.empty()) {
        // Crossfade draws the next frame at 1 - f beneath the current one at f: frame time 100
        // with 25 ms left draws the next at 0.75 and the current at 0.25. The next index is
        // clamped into the list, and the current texture is set back last.
        if (m_crossfade && m_frames.size() > 1) {
            size_t const next = std::min(static_cast<size_t>(std::max(m_nextFrame, 0)), m_frames.size() - 1);
            m_sprite->SetTexture(m_frames[next]);
            DrawSpriteWithAlpha(spec, 1.0f - f);
            m_sprite->SetTexture(m_frames[m_currentFrame]);
            DrawSpriteWithAlpha(spec, f);
        } else {
            m_sprite->Draw(spec, -1);
        }
        return;
    }
    if (m_crossfade && m_sprite->GetNumFrames() > 1) {
        int const shown = m_sprite->GetCurrentFrame();
        m_sprite->SetCurrentFrame(m_nextFrame);
        DrawSpriteWithAlpha(spec, 1.0f - f);
        // Restoring the shown frame keeps drawing from changing the sprite's frame.
        m_sprite->SetCurrentFrame(shown);
        DrawSpriteWithAlpha(spec, f);
    } else {
        m_sprite->Draw(spec, -1);
    }
}

void AnimatedBitmap::Draw(TDrawSpec const& parent)
{
    TDrawSpec spec = parent;
    // Shifts the parent position so that parent plus own position lands on whole pixels. Parent x
    // 10.7 and own x 3.4 give 10 + 3 - 3.4 = 9.6, which with 3.4 draws at 13.
    if (m_fitToPixel || m_move.fitToPixel) {
        float const px = m_transform.GetX();
        float const py = m_transform.GetY();
        spec.SetPosition(std::floor(spec.Position().x) + std::floor(px) - px,
                         std::floor(spec.Position().y) + std::floor(py) - py);
    }
    // Copies: a child's draw must not pull the list from under the loop.
    std::vector<std::shared_ptr<AnimatedBitmap>> const children = m_children.list;
    // In mode 1, children below layer 1 are drawn beneath the image and those above layer 0 on
    // top. In the other modes the shown child is drawn in both passes.
    bool const all = m_children.mode == 1;
    std::shared_ptr<AnimatedBitmap> current;
    if (!children.empty() && !all)
        current = children[std::min(m_children.current, children.size() - 1)];

    if (!children.empty()) {
        TDrawSpec const childSpec = spec.Combine(m_sprite->mDrawSpec);
        if (all) {
            for (auto const& child : children)
                if (child->m_sprite->mLayer < 1)
                    child->Draw(childSpec);
        } else {
            current->Draw(childSpec);
        }
    }
    DrawImage(spec);
    if (!children.empty()) {
        TDrawSpec childSpec = spec.Combine(m_sprite->mDrawSpec);
        // Children drawn over the image get a position floored to whole pixels; those beneath it
        // do not.
        childSpec.SetPosition(std::floor(childSpec.Position().x), std::floor(childSpec.Position().y));
        if (all) {
            for (auto const& child : children)
                if (child->m_sprite->mLayer > 0)
                    child->Draw(childSpec);
        } else {
            current->Draw(childSpec);
        }
    }
}

// --- Pausing ---

std::array<AnimatedBitmap::ActionBase*, 6> AnimatedBitmap::Actions()
{
    // This fixed order gives the action indices that StartAction, UpdateCountdowns and
    // GetCountdown use: 0 move, 1 rotate, 2 alpha, 3 fade, 4 path, 5 scale.
    return {&m_move, &m_rotate, &m_alpha, &m_fade, &m_path, &m_scale};
}

void AnimatedBitmap::ForEachSound(void (*hook)(SoundEffect*))
{
    if (!hook)
        return;
    for (ActionBase* record : Actions())
        if (record->sound)
            hook(record->sound.get());
}

// Pausing reaches the sounds and every child, and Update returns at once while m_paused is set.
void AnimatedBitmap::Pause()
{
    m_paused = true;
    nbPauseTransform(true, &m_transform);
    ForEachSound(ms_sound.pause);
    for (auto const& child : m_children.list)
        child->Pause();
}

void AnimatedBitmap::Resume()
{
    m_paused = false;
    nbPauseTransform(false, &m_transform);
    ForEachSound(ms_sound.resume);
    for (auto const& child : m_children.list)
        child->Resume();
}

void AnimatedBitmap::StopCurrentAnimations()
{
    // Without a TransformManager instance, nothing is stopped.
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Delete(&m_transform);
}

int AnimatedBitmap::GetCountdown(int action) const
{
    // An index outside 0 to 5 gets -1, the same value as an unscheduled action.
    return action >= 0 && action < 6 ? const_cast<AnimatedBitmap*>(this)->Actions()[static_cast<size_t>(action)]->countdown
                                     : -1;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_bitmapKeys({"AnimatedBitmap.bitmap", "AnimatedBitmap.actions", "An animated bitmap: a picture or frame animation that moves, turns and fades.",
        {{"image", TKeyKind::String, false, "its animated texture or image, a file name"},
         {"depth", TKeyKind::Number, false, "drawing layer among its siblings"},
         {"name", TKeyKind::String, false, "its name"},
         {"framespeed", TKeyKind::Number, false, "time of one frame, ms; negative runs the frames backwards"},
         {"framespeeddelay", TKeyKind::Number, false, "pause after each run of the frames, ms"},
         {"xcenter", TKeyKind::Number, false, "the turning centre, pixels"},
         {"ycenter", TKeyKind::Number, false, "the turning centre, pixels"},
         {"flags", TKeyKind::Number, false, "anchor flags"},
         {"crossfade", TKeyKind::Boolean, false, "frames fade into each other"},
         {"fittopixel", TKeyKind::Boolean, false, "positions round to whole pixels"},
         {"initialscale", TKeyKind::Number, false, "the size at the start, times"},
         {"rotation", TKeyKind::Number, false, "the turn at the start, turns"},
         {"initialalpha", TKeyKind::Number, false, "opacity at the start, 0 to 1"},
         {"x", TKeyKind::Number, false, "position, pixels"},
         {"y", TKeyKind::Number, false, "position, pixels"},
         {"tint", TKeyKind::Table, false, "colour the picture is multiplied by: red, green, blue, alpha from 0 to 1"},
         {"initialload", TKeyKind::Boolean, false, "load the pictures at once"},
         {"animation", TKeyKind::String, false, "how the frames run: \"once\", \"wrap\", \"nowrap\" or \"random\""},
         {"children", TKeyKind::Table, false, "bitmaps shown in turn over it", "AnimatedBitmap.children"}}});

}  // namespace
