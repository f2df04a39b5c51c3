// AnimatedBitmap: the framework's scriptable picture. One image (a texture,
// a folder of numbered frame images, or an animated texture) shown through
// its own animated sprite, with frame animation, an initial placement, six
// timed actions (move, rotate, alpha flicker, fade, path, scale) that run on
// its transform through the transform manager, and child bitmaps updated and
// drawn with it. Built from a Lua table or a window style; owners hold it in
// a shared pointer, call Update once per frame and Draw with a parent spec.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/random.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class SoundEffect;
class TAnimatedSprite;
class TLuaObjectWrapper;
class TLuaTable;
class TM_InstructionSet;
class TTexture;
class TWindowStyle;
struct TDrawSpec;

class AnimatedBitmap {
public:
    // "xcenter" or "ycenter" equal to this: no centre given.
    static constexpr float ms_noCenter = 100000000.0f;

    // What the bitmap needs of the framework's sound effects; while create
    // is null, actions play no sound.
    struct SoundHooks {
        // A sound effect built from a description table; null for none.
        std::shared_ptr<SoundEffect> (*create)(TLuaTable* description);
        void (*play)(SoundEffect* effect);
        void (*update)(SoundEffect* effect, unsigned int elapsed);
        void (*pause)(SoundEffect* effect);
        void (*resume)(SoundEffect* effect);
    };
    // The actions' sounds: sound effects of the audio manager (tests put
    // recording stand-ins here).
    static SoundHooks ms_sound;

    explicit AnimatedBitmap(TLuaTable* description);
    explicit AnimatedBitmap(TWindowStyle& style);
    // Not virtual: a bitmap is always deleted through its own type.
    ~AnimatedBitmap();
    AnimatedBitmap(AnimatedBitmap const&) = delete;
    AnimatedBitmap& operator=(AnimatedBitmap const&) = delete;

    static std::shared_ptr<AnimatedBitmap> Create(TLuaTable* description);
    static std::shared_ptr<AnimatedBitmap> Create(TWindowStyle& style);

    // Loads the image or frames (and the children's), sets the image size
    // and the centre or anchor.
    void LoadAssets();
    // Drops every texture reference, children first; LoadAssets brings them back.
    void ReleaseAssets();

    virtual void Update();
    virtual void Draw(TDrawSpec const& parent);
    virtual void Pause();
    virtual void Resume();

    unsigned int GetWidth() const;
    unsigned int GetHeight() const;

    // (Re)starts frame animation at frame 0; mode "once", "wrap", "nowrap" or
    // "random". The callback runs once when a cycle completes.
    void FrameAnimation(unsigned int frameTime, bool crossfade, str const& mode, Callback* callback);
    // The end state of a frame animation at once.
    void ApplyFrameAnimation(unsigned int frameTime, bool crossfade, str const& mode);
    // Ends every running action queue at once, calling nothing; countdowns stay.
    void StopCurrentAnimations();

    // The actions: read the table, keep the Callback (not owned) and arm the
    // countdown. The table stays the caller's.
    void Move(TLuaTable* table, Callback* callback);
    void Rotate(TLuaTable* table, Callback* callback);
    void Alpha(TLuaTable* table, Callback* callback);
    void Fade(TLuaTable* table, Callback* callback);
    void Path(TLuaTable* table, Callback* callback);
    void Scale(TLuaTable* table, Callback* callback);
    // The state each action leaves, at once.
    void ApplyMove(TLuaTable* table);
    void ApplyRotate(TLuaTable* table);
    void ApplyAlpha(TLuaTable* table);
    void ApplyFade(TLuaTable* table);
    void ApplyPath(TLuaTable* table);
    void ApplyScale(TLuaTable* table);
    // Builds the children from a "children" table; null removes them all.
    void Children(TLuaTable* table);

    static float GetSmoothingValue(str const& name);

    // The transform manager's queue callbacks of the six actions.
    static void CallbackMoveComplete(void* context, TM_Transform* transform, unsigned int queueId);
    static void CallbackRotationComplete(void* context, TM_Transform* transform, unsigned int queueId);
    static void CallbackAlphaComplete(void* context, TM_Transform* transform, unsigned int queueId);
    static void CallbackFadeComplete(void* context, TM_Transform* transform, unsigned int queueId);
    static void CallbackPathComplete(void* context, TM_Transform* transform, unsigned int queueId);
    static void CallbackScaleComplete(void* context, TM_Transform* transform, unsigned int queueId);

    // --- State owners and tests read ---
    TM_Transform2D& GetTransform() { return m_transform; }
    std::shared_ptr<TAnimatedSprite> const& GetSprite() const { return m_sprite; }
    str const& GetName() const { return m_name; }
    bool IsPaused() const { return m_paused; }
    bool IsAnimating() const { return m_animating; }
    bool CycleCompleted() const { return m_cycleCompleted; }
    // The frame shown: the frame textures' current one, else the sprite's frame.
    int GetCurrentFrame() const;
    int GetNextFrame() const { return m_nextFrame; }
    unsigned int GetTimeLeft() const { return m_timeLeft; }
    size_t GetFrameCount() const { return m_frames.size(); }
    std::vector<std::shared_ptr<AnimatedBitmap>> const& GetChildren() const { return m_children.list; }
    size_t GetCurrentChild() const { return m_children.current; }
    int GetChildMode() const { return m_children.mode; }
    // Countdowns of the actions in their order (move, rotate, alpha, fade,
    // path, scale); -1 idle.
    int GetCountdown(int action) const;

private:
    class Reader;
    class TableReader;
    class StyleReader;

    // The parts every action record has.
    struct ActionBase {
        std::shared_ptr<SoundEffect> sound;
        Callback* callback = nullptr;
        int countdown = -1;
    };
    struct MoveRecord : ActionBase {
        TVec2 begin, end;
        unsigned int duration = 0;
        bool loop = false, oscillate = false;
        str smoothing;
        unsigned int minDelay = 0, maxDelay = 0;
        bool fitToPixel = false;
        bool anchored = true;
    };
    struct RotateRecord : ActionBase {
        float begin = 0, end = 0;
        unsigned int duration = 0;
        bool loop = false, oscillate = false;
        str smoothing;
        unsigned int forwardDelay = 0, backwardDelay = 0;
    };
    struct AlphaRecord : ActionBase {
        float minimum = 0, maximum = 0;
        unsigned int minDelay = 0, maxDelay = 0;
        bool randomOpacity = false;
    };
    // Fade and scale: a value eased from begin to end, and back.
    struct TweenRecord : ActionBase {
        float begin = 0, end = 0;
        bool loop = false, oscillate = false;
        unsigned int duration = 0, delay = 0;
        str smoothing;
    };
    struct PathRecord : ActionBase {
        str fileName;
        unsigned int duration = 0;
        bool rotate = false, loop = false;
        unsigned int delay = 0;
        str smoothing;
    };
    struct ChildrenRecord {
        int mode = 1;
        unsigned int minDelay = 0, maxDelay = 0, wait = 0;
        std::vector<std::shared_ptr<AnimatedBitmap>> list;
        size_t current = 0;
    };
    using QueueFunction = void (*)(void*, TM_Transform*, unsigned int);

    AnimatedBitmap(Reader&& reader);
    // Whether a handle holds a table (a walk hands out any value).
    static bool IsTable(TLuaObjectWrapper const* value);
    void Construct(Reader& reader);

    // One frame step; false when a frame callback destroyed the bitmap.
    bool NextFrame();
    int FrameCount() const;
    bool HasAnimatedTexture() const;
    void ShowFrame(int frame);
    void DrawImage(TDrawSpec const& spec);
    void DrawSpriteWithAlpha(TDrawSpec const& spec, float alpha);
    void UpdateChildren(unsigned int dt);
    void ChooseNextChild();
    // Counts each action down and starts those whose time has come; false
    // when an action's start destroyed the bitmap.
    void UpdateCountdowns(unsigned int dt);

    // A delay from the bitmap's generator, low to high inclusive, computed
    // signed so that low above high gives a value between them.
    int RandomDelay(unsigned int low, unsigned int high);
    // Fade and Scale: the record's keys, its countdown and its sound.
    void ReadTween(TLuaTable* table, Callback* callback, TweenRecord& record, char const* beginKey,
                   char const* endKey);
    // The keys of a path table that Path and ApplyPath keep.
    void ReadPathKeys(TLuaTable* table);
    // Reads "sound" into the record's sound effect.
    void ReadSound(TLuaTable* table, ActionBase& record);
    void PlaySound(ActionBase const& record);
    // A new queue on the transform running first (and the return leg after
    // it, when given); 0 when there is no transform manager.
    unsigned int StartQueue(TM_InstructionSet* first, TM_InstructionSet* back, QueueFunction function);
    // Starts the action of that index (move, rotate, alpha, fade, path, scale).
    void StartAction(int action);
    // The move from begin + (end - begin) x fraction, for the rest of its time.
    void StartMove(float fraction);
    // The path over the given time.
    void StartPath(unsigned int duration);
    // Calls the record's Callback and forgets it unless the callee stored
    // another; nothing more once the callee has destroyed the bitmap.
    void ReportCompletion(ActionBase& record);
    // A queue of the action ended: re-arms the countdown when asked, then
    // reports.
    void Completed(ActionBase& record, bool rearm, int countdown);
    // The action records in their order: move, rotate, alpha, fade, path, scale.
    std::array<ActionBase*, 6> Actions();
    // Calls the hook on each action's sound effect, in the actions' order.
    void ForEachSound(void (*hook)(SoundEffect*));

    str m_imageName;
    std::shared_ptr<TAnimatedSprite> m_sprite;
    std::vector<std::shared_ptr<TTexture>> m_frames;
    size_t m_currentFrame = 0;
    TM_Transform2D m_transform;
    str m_name;
    int m_frameMode = 1;
    int m_frameTime = 0;
    unsigned int m_timeLeft = 0;
    unsigned int m_cycleDelay = 0;
    int m_nextFrame = 0;
    TVec2 m_center{ms_noCenter, ms_noCenter};
    unsigned int m_anchor = 0;
    bool m_paused = false;
    bool m_crossfade = false;
    bool m_forward = true;
    bool m_animating = false;
    bool m_cycleCompleted = false;
    bool m_fitToPixel = false;
    TRandom m_random;
    Callback* m_frameCallback = nullptr;
    MoveRecord m_move;
    RotateRecord m_rotate;
    AlphaRecord m_alpha;
    TweenRecord m_fade;
    PathRecord m_path;
    TweenRecord m_scale;
    ChildrenRecord m_children;
    // Lives exactly as long as the bitmap: code that calls out to owners
    // keeps a weak reference to see whether the call destroyed the bitmap.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
