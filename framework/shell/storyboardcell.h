// StoryboardCell: one comic cell of an illustrated story panel. It shows a
// grey picture of itself, then colour layers (animated bitmaps) in its place,
// grows toward the middle of the page while it has the focus, plays its
// speech bubbles one after another with their voices and sound effects, can
// show a skip text in a black box at its bottom-right corner, and shrinks
// back, or fades away and hands over to the next cell.
//
// Everything the cell shows hangs under three kinds of draw controller (the
// grey picture, the bubbles, and one per run of colour layers that move or
// do not), and every step of its sequence is an animation on a controller's
// transform. The storyboard screen starts the steps and reads `m_state`.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "framework/widgets/animatedbitmap.h"
#include "nblib/base/colour.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/vertex.h"
#include "nblib/sound/sound.h"

class SoundEffect;
class StoryboardBubble;
class TLuaTable;
class TM_Instruction;
class TSprite;
class TTextSprite;

class StoryboardCell {
public:
    enum State {
        kGreyIntro = 0,
        kColorIntro = 1,
        kTalking = 2,
        kGreyShown = 3,
        kGreyToColor = 4,
        kFinished = 5,
        kNormal = 6,
        kWaiting = 7,
        kGone = 8,
        kFadingAway = 9,
        kFadingIn = 10,
    };

    // An empty sprite node whose draw spec carries a matrix, centre and
    // alpha for what hangs under it, and the transform every animation of
    // the cell runs on.
    class DrawController {
    public:
        DrawController();
        DrawController(DrawController const&) = delete;
        DrawController& operator=(DrawController const&) = delete;

        // The layers under the controller's spec, then the sprite and its
        // children.
        void Draw();

        std::shared_ptr<TSprite> m_sprite;
        bool m_moving = false;
        TM_Transform2D m_transform;
        // Owned by the cell's colour layers.
        std::vector<AnimatedBitmap*> m_layers;
    };

    // A colour layer: an animated bitmap drawn through an offset spec of its
    // own under its group's controller.
    class ColorLayer : public AnimatedBitmap {
    public:
        explicit ColorLayer(TLuaTable* description);
        void Draw(TDrawSpec const& parent) override;

        TDrawSpec m_spec;
        // The layer moves or turns by itself ("move" or "rotate" table).
        bool m_moving = false;
    };

    // Hears the end of a bubble's voice.
    class SoundComplete : public TSoundCallBack {
    public:
        explicit SoundComplete(StoryboardCell* cell) : m_cell(cell) {}
        void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound) override;

        StoryboardCell* m_cell;
    };

    // description: the cell's table; cellInfo: the panel's shared settings;
    // progression: the cell's progression entry. None is kept. A missing
    // required table is a fatal report after which the cell stays partly
    // built (and draws what it has).
    StoryboardCell(TLuaTable* description, TLuaTable* cellInfo, TLuaTable* progression);
    ~StoryboardCell();
    StoryboardCell(StoryboardCell const&) = delete;
    StoryboardCell& operator=(StoryboardCell const&) = delete;

    // Renders every bubble's text; false at the first that fails.
    bool CreateTextures();
    // First pass: the grey picture (grey intro, grey shown) or, when normal,
    // the colour layers.
    void Draw();
    // Second pass: the colour layers of the other visible states, the grey
    // picture over them while turning to colour, and the skip box and text
    // while talking.
    void PostDraw();
    // The bubbles (drawn after every cell's other passes).
    void DrawDialogs();
    // The colour groups, each clipped to the grey picture less a pixel on
    // each side, within the page.
    void DrawColorLayers();
    // Places the skip text, its box and hit rectangle at the bottom-right
    // corner of the cell as it is now.
    void AdjustSkipText();
    // Moves every controller to the target position over the colour fade.
    void AdjustAllLayers();
    // In the skip box (right and bottom edges outside); false without one.
    bool HitTest(TPoint const& point) const;
    // The pivot less home's top-left corner.
    float GetCenterX() const;
    float GetCenterY() const;
    // No skip box, text or hit area from now on.
    void HideSkipBox();

    // The sequence.
    void Update(unsigned int elapsedMs, bool animateLayers);
    void Pause();
    void Resume();
    void Finish();
    void FadeIn();
    void FadeInFinished();
    void FadeAway();
    void StartGreyIntro();
    void StartColorIntro();
    void StartGreyToColor();
    void ScaleToNormal();
    void PlaySoundEffects();
    void StopSoundEffects();

    static void CallbackGreyIntroComplete(void* context, TM_Transform* transform);
    static void CallbackColorIntroComplete(void* context, TM_Transform* transform);
    static void CallbackGreyToColorComplete(void* context, TM_Transform* transform);
    static void CallbackFadeInComplete(void* context, TM_Transform* transform);
    static void CallbackScaleToNormalComplete(void* context, TM_Transform* transform);
    static void CallbackFadeAwayComplete(void* context, TM_Transform* transform);

    // Where the controllers stand when the cell is at `m_location`.
    TVec2 TargetPosition() const;

    // --- What the storyboard screen (and tests) read and set ---
    int m_state = kWaiting;
    bool m_bubbleReady = true;
    bool m_adjustPending = false;
    bool m_skipTextPending = true;
    str m_name;
    bool m_crossfade = false;
    SoundComplete m_soundListener;
    unsigned int m_talkTime = 0;
    bool m_alwaysOnTop = false;
    bool m_ignoreScaleEffects = false;
    unsigned int m_bubbleDelay = 0;
    std::shared_ptr<DrawController> m_greyController;
    std::vector<std::shared_ptr<DrawController>> m_colorGroups;
    std::shared_ptr<DrawController> m_bubbleController;
    TRect m_bounds;
    TRect m_location;
    TRect m_home;
    std::shared_ptr<TSprite> m_greySprite;
    std::vector<std::shared_ptr<ColorLayer>> m_colorLayers;
    std::vector<std::shared_ptr<StoryboardBubble>> m_bubbles;
    size_t m_nextBubble = 0;
    std::vector<std::shared_ptr<SoundEffect>> m_soundEffects;
    std::shared_ptr<TTextSprite> m_skipText;
    TColor m_skipColor;
    TColor m_skipHilight;
    TTransformedLitVert m_skipBox[4];
    unsigned short m_skipIndices[6] = {0, 1, 2, 0, 2, 3};
    unsigned int m_skipOffset = 0;
    TRect m_skipRect;
    float m_scaleActive = 0;
    float m_scaleIntro = 0;
    unsigned int m_timeMinimum = 0;
    unsigned int m_timeBubbleEndDelay = 0;
    unsigned int m_timeIntro = 0;
    unsigned int m_timeColorFade = 0;
    unsigned int m_timeSwitch = 0;

private:
    // Reads the tables; false after a fatal report.
    bool Build(TLuaTable* description, TLuaTable* cellInfo);
    void BuildColorGroups();
    void PlacePivot();
    // Whether a step must move the controllers: a location change is
    // pending and the controller is not at the target.
    bool NeedsMove(DrawController const& against) const;
    // Runs one set on the controller's transform, with the step's callback
    // when given.
    void Run(DrawController& controller, std::initializer_list<TM_Instruction*> instructions,
             void (*callback)(void*, TM_Transform*) = nullptr);
    TM_Instruction* Alpha(float start, float end, unsigned int time) const;
    TM_Instruction* Scale(float start, float end, unsigned int time) const;
    // The move to the target position, or none.
    TM_Instruction* Move(bool move, unsigned int time) const;
    // The bubble before `m_nextBubble`; null when none has started.
    StoryboardBubble* LastStartedBubble() const;
    void SetLayersPaused(bool paused);
};
