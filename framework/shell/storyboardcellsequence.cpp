// The cell's sequence: grey, colour, talking, and back to normal or away.
// Every step is one set of animations per draw controller; the set that ends
// a step carries the callback that sets the next state.
#include <climits>

#include "framework/audio/soundeffect.h"
#include "framework/core/settings.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/shell/storyboardbubble.h"
#include "framework/shell/storyboardcell.h"
#include "nblib/render/textsprite.h"

// --- Building blocks ---

bool StoryboardCell::NeedsMove(DrawController const& against) const
{
    // Once a step has cleared m_adjustPending this is false, even when the controller is off
    // target.
    if (!m_adjustPending)
        return false;
    TVec2 const target = TargetPosition();
    // The test uses exact float equality, so any difference at all asks for a move.
    return target.x != against.m_transform.GetX() || target.y != against.m_transform.GetY();
}

void StoryboardCell::Run(DrawController& controller, std::initializer_list<TM_Instruction*> instructions,
                         void (*callback)(void*, TM_Transform*))
{
    // The cell itself is the context, which is why the static callbacks can cast it back to a
    // StoryboardCell.
    nbRunSet(controller.m_transform, instructions, callback, this);
}

TM_Instruction* StoryboardCell::Alpha(float start, float end, unsigned int time) const
{
    // TM_Alpha takes the end value before the start, so the order here is reversed on purpose;
    // swapping the arguments would invert every fade.
    return new TM_Alpha(time, end, start, 0, TM_Instruction::ms_introOutro, true);
}

TM_Instruction* StoryboardCell::Scale(float start, float end, unsigned int time) const
{
    // The scale is uniform: the same value on all three axes for both start and end.
    return new TM_Scale(time, TVec3(end, end, end), TVec3(start, start, start), 0, TM_Instruction::ms_introOutro,
                        true);
}

TM_Instruction* StoryboardCell::Move(bool move, unsigned int time) const
{
    // Without a move the null goes into the step's instruction list as it is.
    if (!move)
        return nullptr;
    return new TM_Move(time, TargetPosition(), TM_Instruction::ms_useCurrentTVec2, false, 0,
                       TM_Instruction::ms_introOutro, true);
}

StoryboardBubble* StoryboardCell::LastStartedBubble() const
{
    // m_nextBubble counts the bubbles started so far. For example, after two StartIntro calls it
    // is 2 and this returns m_bubbles[1].
    if (m_nextBubble == 0 || m_nextBubble > m_bubbles.size())
        return nullptr;
    return m_bubbles[m_nextBubble - 1].get();
}

void StoryboardCell::SetLayersPaused(bool paused)
{
    // The calls are qualified, so AnimatedBitmap's own Pause and Resume run, not any override. The
    // pointers belong to m_colorLayers.
    for (auto const& group : m_colorGroups)
        for (AnimatedBitmap* layer : group->m_layers) {
            if (paused)
                layer->AnimatedBitmap::Pause();
            else
                layer->AnimatedBitmap::Resume();
        }
}

void StoryboardCell::AdjustAllLayers()
{
    TVec2 const target = TargetPosition();
    // Only the grey controller is checked. When it already stands at the target, no controller is
    // moved.
    if (m_greyController->m_transform.GetX() == target.x && m_greyController->m_transform.GetY() == target.y)
        return;
    // These moves carry no callback, so they never change m_state.
    Run(*m_greyController, {Move(true, m_timeColorFade)});
    Run(*m_bubbleController, {Move(true, m_timeColorFade)});
    for (auto const& group : m_colorGroups)
        Run(*group, {Move(true, m_timeColorFade)});
}

void StoryboardCell::PlaySoundEffects()
{
    for (auto const& effect : m_soundEffects)
        effect->Play(nullptr);
}

void StoryboardCell::StopSoundEffects()
{
    for (auto const& effect : m_soundEffects)
        effect->Stop();
}

// --- Steps ---

void StoryboardCell::StartGreyIntro()
{
    // The move is decided before the flag is cleared, because NeedsMove returns false once
    // m_adjustPending is false.
    bool const move = NeedsMove(*m_greyController);
    m_adjustPending = false;
    m_state = kGreyIntro;
    // Only the grey picture animates. It fades in and grows from m_scaleIntro to 1, and its
    // completion sets kGreyShown. The move runs over m_timeColorFade, not m_timeIntro.
    Run(*m_greyController,
        {Alpha(0, 1, m_timeIntro), Scale(m_scaleIntro, 1, m_timeIntro), Move(move, m_timeColorFade)},
        &CallbackGreyIntroComplete);
}

void StoryboardCell::StartColorIntro()
{
    PlaySoundEffects();
    m_state = kColorIntro;
    // Alpha is zeroed first so the fade always starts from nothing.
    m_greyController->m_transform.SetAlpha(0);
    Run(*m_greyController, {Alpha(0, 1, m_timeIntro), Scale(m_scaleIntro, m_scaleActive, m_timeIntro)});
    // The bubble controller's set ends the step and sets kTalking. The bubbles only scale and do
    // not fade.
    Run(*m_bubbleController, {Scale(m_scaleIntro, m_scaleActive, m_timeIntro)}, &CallbackColorIntroComplete);
    for (auto const& group : m_colorGroups) {
        for (AnimatedBitmap* layer : group->m_layers)
            layer->AnimatedBitmap::Resume();
        Run(*group, {Alpha(0, 1, m_timeIntro), Scale(m_scaleIntro, m_scaleActive, m_timeIntro)});
    }
}

void StoryboardCell::StartGreyToColor()
{
    bool const move = NeedsMove(*m_greyController);
    PlaySoundEffects();
    m_adjustPending = false;
    m_state = kGreyToColor;
    // Each animation starts from the transform's current value, so the step can follow a grey
    // intro that is still running.
    float const current = TM_Instruction::ms_useCurrent;
    // The grey picture fades out over the colour fade while every controller grows to
    // m_scaleActive. The grey set's end sets kTalking.
    Run(*m_greyController,
        {Alpha(current, 0, m_timeColorFade), Scale(current, m_scaleActive, m_timeColorFade),
         Move(move, m_timeColorFade)},
        &CallbackGreyToColorComplete);
    Run(*m_bubbleController, {Scale(current, m_scaleActive, m_timeColorFade), Move(move, m_timeColorFade)});
    for (auto const& group : m_colorGroups) {
        for (AnimatedBitmap* layer : group->m_layers)
            layer->AnimatedBitmap::Resume();
        Run(*group, {Scale(current, m_scaleActive, m_timeColorFade), Move(move, m_timeColorFade)});
    }
}

void StoryboardCell::ScaleToNormal()
{
    bool const move = NeedsMove(*m_greyController);
    StopSoundEffects();
    m_adjustPending = false;
    float const current = TM_Instruction::ms_useCurrent;
    Run(*m_greyController, {Scale(current, 1, m_timeColorFade), Move(move, m_timeColorFade)},
        &CallbackScaleToNormalComplete);
    // The bubbles fade out as they shrink. The colour layers stay visible but stop animating.
    Run(*m_bubbleController,
        {Scale(current, 1, m_timeColorFade), Alpha(current, 0, m_timeColorFade), Move(move, m_timeColorFade)});
    for (auto const& group : m_colorGroups) {
        Run(*group, {Scale(current, 1, m_timeColorFade), Move(move, m_timeColorFade)});
        for (AnimatedBitmap* layer : group->m_layers)
            layer->AnimatedBitmap::Pause();
    }
    // Only the last started bubble gets an outro; bubbles not yet started are left alone.
    if (StoryboardBubble* last = LastStartedBubble())
        last->StartOutro();
}

void StoryboardCell::FadeIn()
{
    m_state = kFadingIn;
    PlaySoundEffects();
    // The scales are set at once, with no animation, and the grey picture's alpha is left as it
    // is. The bubble set's end sets kTalking.
    m_greyController->m_transform.SetXYZscale(m_scaleActive, m_scaleActive, m_scaleActive);
    Run(*m_bubbleController, {Alpha(0, 1, m_timeSwitch)}, &CallbackFadeInComplete);
    m_bubbleController->m_transform.SetXYZscale(m_scaleActive, m_scaleActive, m_scaleActive);
    for (auto const& group : m_colorGroups) {
        Run(*group, {Alpha(0, 1, m_timeSwitch)});
        group->m_transform.SetXYZscale(m_scaleActive, m_scaleActive, m_scaleActive);
        for (AnimatedBitmap* layer : group->m_layers)
            layer->AnimatedBitmap::Resume();
    }
}

void StoryboardCell::FadeInFinished()
{
    // This is set at once, not by a callback.
    m_state = kNormal;
    // The grey controller follows at the next update: the location change
    // stays pending.
    bool const move = NeedsMove(*m_bubbleController);
    float const current = TM_Instruction::ms_useCurrent;
    // The bubbles fade out while the colour groups fade in again from 0.
    Run(*m_bubbleController, {Alpha(current, 0, m_timeSwitch), Move(move, m_timeSwitch)});
    for (auto const& group : m_colorGroups)
        Run(*group, {Move(move, m_timeSwitch), Alpha(0, 1, m_timeSwitch)});
    // Every bubble is finished, including any never started.
    for (auto const& bubble : m_bubbles)
        bubble->Finish();
}

void StoryboardCell::FadeAway()
{
    StopSoundEffects();
    m_state = kFadingAway;
    float const current = TM_Instruction::ms_useCurrent;
    // The grey set's end sets kGone.
    Run(*m_greyController, {Alpha(current, 0, m_timeSwitch)}, &CallbackFadeAwayComplete);
    Run(*m_bubbleController, {Alpha(current, 0, m_timeSwitch)});
    for (auto const& group : m_colorGroups)
        Run(*group, {Alpha(current, 0, m_timeSwitch)});
    if (StoryboardBubble* last = LastStartedBubble())
        last->StartOutro();
}

void StoryboardCell::Finish()
{
    // Finish is ignored before the cell starts, after it is gone, and while it fades.
    if (m_state == kWaiting || m_state == kGone || m_state == kFadingAway || m_state == kFadingIn)
        return;
    // This steps back one so that the bubble now showing is finished too. For example, with 3
    // bubbles and m_nextBubble at 2, bubbles 1 and 2 get Finish and m_nextBubble ends at 3.
    if (m_nextBubble > 0)
        --m_nextBubble;
    for (; m_nextBubble < m_bubbles.size(); ++m_nextBubble)
        m_bubbles[m_nextBubble]->Finish();
    // The state is set directly, with no animation and no callback.
    m_state = kFinished;
    StopSoundEffects();
}

// --- Per tick ---

void StoryboardCell::Update(unsigned int elapsedMs, bool animateLayers)
{
    // Sound effects get the elapsed time even when the layers are held still.
    if (animateLayers)
        for (auto const& layer : m_colorLayers)
            layer->Update();
    for (auto const& effect : m_soundEffects)
        effect->Update(elapsedMs);

    if (m_state != kTalking) {
        // Outside talking, the only work is a pending layout move, and the flag is cleared here
        // after it.
        if (m_adjustPending) {
            AdjustAllLayers();
            m_adjustPending = false;
        }
        return;
    }

    // The addition saturates. For example, at UINT_MAX - 10 plus 50 it stays at UINT_MAX instead
    // of wrapping round.
    m_talkTime = m_talkTime > UINT_MAX - elapsedMs ? UINT_MAX : m_talkTime + elapsedMs;
    if (m_skipTextPending)
        AdjustSkipText();
    if (m_skipText) {
        Settings const* settings = Settings::m_instance;
        // Without a Settings instance the text keeps its normal colour.
        bool const over = settings && m_skipRect.Contains(settings->m_mousePosition);
        m_skipText->SetColor(over ? m_skipHilight : m_skipColor);
    }
    // This is cleared below each time a bubble starts; nothing in this file sets it back.
    if (!m_bubbleReady)
        return;
    // The delay counts down tick by tick. Leftover time is not carried: with 100 ms left, a 200 ms
    // tick starts the next bubble in that same tick.
    if (elapsedMs < m_bubbleDelay) {
        m_bubbleDelay -= elapsedMs;
        return;
    }
    if (m_nextBubble >= m_bubbles.size()) {
        // m_timeMinimum only holds back a cell with no bubbles. For example, with a 2000 minimum
        // and 1500 talked it waits; a cell with bubbles finishes once the last delay passes.
        if (m_talkTime < m_timeMinimum && m_bubbles.empty())
            return;
        m_state = kFinished;
        return;
    }
    if (StoryboardBubble* last = LastStartedBubble())
        last->StartOutro();
    // Each started bubble gets the cell's listener, and the end delay then counts only after
    // m_bubbleReady is set again.
    m_bubbles[m_nextBubble]->StartIntro(m_soundListener);
    ++m_nextBubble;
    m_bubbleReady = false;
    m_bubbleDelay = m_timeBubbleEndDelay;
}

void StoryboardCell::Pause()
{
    SetLayersPaused(true);
    for (auto const& bubble : m_bubbles)
        bubble->Pause();
    for (auto const& effect : m_soundEffects)
        effect->Pause();
    // Only the grey and bubble controllers' transforms are in this list.
    nbPauseTransforms(true, {&m_greyController->m_transform, &m_bubbleController->m_transform});
}

void StoryboardCell::Resume()
{
    // Layers resume only in the states where they were playing. In the grey intro, grey shown,
    // normal, waiting and gone states they stay paused.
    switch (m_state) {
    case kColorIntro:
    case kTalking:
    case kGreyToColor:
    case kFinished:
    case kFadingAway:
    case kFadingIn:
        SetLayersPaused(false);
        break;
    default:
        break;
    }
    for (auto const& bubble : m_bubbles)
        bubble->Resume();
    for (auto const& effect : m_soundEffects)
        effect->Resume();
    nbPauseTransforms(false, {&m_greyController->m_transform, &m_bubbleController->m_transform});
}

// --- Callbacks ---

void StoryboardCell::CallbackGreyIntroComplete(void* context, TM_Transform*)
{
    // The context is the cell that Run passed on.
    static_cast<StoryboardCell*>(context)->m_state = kGreyShown;
}
void StoryboardCell::CallbackColorIntroComplete(void* context, TM_Transform*)
{
    static_cast<StoryboardCell*>(context)->m_state = kTalking;
}
void StoryboardCell::CallbackGreyToColorComplete(void* context, TM_Transform*)
{
    static_cast<StoryboardCell*>(context)->m_state = kTalking;
}
void StoryboardCell::CallbackFadeInComplete(void* context, TM_Transform*)
{
    static_cast<StoryboardCell*>(context)->m_state = kTalking;
}
void StoryboardCell::CallbackScaleToNormalComplete(void* context, TM_Transform*)
{
    static_cast<StoryboardCell*>(context)->m_state = kNormal;
}
void StoryboardCell::CallbackFadeAwayComplete(void* context, TM_Transform*)
{
    static_cast<StoryboardCell*>(context)->m_state = kGone;
}
