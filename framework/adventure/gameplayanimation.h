// GameplayAnimation: one scripted animation of a location, read from an
// entry of the location script's "animations" list. It starts a frame
// animation and up to six actions on a layer's picture and tells, through
// the caller's completion notice, when every started action has finished.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "nblib/base/str.h"

class AnimatedBitmap;
class TLuaTable;

class GameplayAnimation {
public:
    enum State : unsigned int { kIdle = 1, kRunning = 2, kFinishing = 3 };

    // One completion notice handed to the picture for one started action.
    // Its context is the record itself, so a notice that arrives after its
    // run was replaced is known and ignored; records stay alive while the
    // picture may still call them.
    struct CompletionRecord : Callback, std::enable_shared_from_this<CompletionRecord> {
        GameplayAnimation* owner = nullptr;
        unsigned int run = 0;
        bool fired = false;
        std::weak_ptr<AnimatedBitmap> bitmap;
    };

    // The animation's table and its index in the play screen's list.
    GameplayAnimation(TLuaTable* table, unsigned char index);
    ~GameplayAnimation();
    GameplayAnimation(GameplayAnimation const&) = delete;
    GameplayAnimation& operator=(GameplayAnimation const&) = delete;

    // Starts the animation on the picture. done (may be null, not owned) is
    // called once when every started action has finished. At once: the
    // picture takes the end state of the frame animation and every action
    // now, nothing notifies, and state and done stay as they are.
    void ApplyAnimation(std::shared_ptr<AnimatedBitmap> bitmap, Callback* done, bool atOnce);
    // A new completion notice of the current run, owned by the animation.
    Callback* NewCallBack();
    // The function of every completion notice; the context is its record.
    static void CallbackCheckCallbacks(void* context, TM_Transform* transform);

    std::vector<str> m_soundsToActivate;
    std::vector<str> m_soundsToDeactivate;
    str m_name;
    str m_layer;
    unsigned char m_index = 0;
    unsigned int m_framespeed = 0;
    bool m_crossfade = false;
    str m_animation;
    bool m_clearprevious = false;
    // The play screen waits for this animation to finish.
    bool m_callback = false;
    unsigned int m_state = kIdle;
    std::unique_ptr<TLuaTable> m_move, m_rotate, m_alpha, m_fade, m_path, m_scale;
    // The current run's notices.
    std::vector<std::shared_ptr<CompletionRecord>> m_callbacks;
    unsigned int m_fired = 0;
    std::vector<str> m_nextAnimations;
    Callback* m_done = nullptr;

private:
    struct Action;
    static Action const kActions[6];

    // One notice of the current run has fired.
    void CheckCallbacks(TM_Transform* transform);
    // Ends the current run: its notices that have not fired are kept aside
    // (the picture may still call them), and a new run number begins.
    void RetireCallbacks();
    // Frees the kept-aside notices no picture can call any more: fired, their
    // picture gone, or replaced on `replaced` by the run just started.
    void PruneRetired(AnimatedBitmap const* replaced);

    // Counts the runs; a notice of an earlier run does nothing.
    unsigned int m_run = 0;
    std::weak_ptr<AnimatedBitmap> m_bitmap;
    std::vector<std::shared_ptr<CompletionRecord>> m_retired;
    // Lives exactly as long as the animation: a done notice may destroy it.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
