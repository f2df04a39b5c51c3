// MinigameGridCircuitPipe: one water pipe of the circuit board. Hidden until
// water runs into it, then revealed evenly from the side the water enters
// over the fill time, and full until the board is reset. The sensor that
// starts a fill hears of its end through the callback it hands to Fill.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class TLuaTable;
class TSprite;

// The fill modes: the edge the image is revealed from.
enum : int {
    kPipeFillRight = 1,  // from the left edge rightwards
    kPipeFillDown = 2,   // from the top edge downwards
    kPipeFillLeft = 4,   // from the right edge leftwards
    kPipeFillUp = 8,     // from the bottom edge upwards
};

// The image name of the circuit's pipe or sensor `number` from a format
// that data gives: a name without '%' is every one's image as it stands;
// otherwise the format must hold one integer conversion (a refused one is
// logged under what and gives no image). Empty gives empty.
str nbCircuitImageName(str const& format, unsigned int number, char const* what);

class MinigameGridCircuitPipe {
public:
    // Hidden, mode 0, no callback, no texture yet. `own` is the pipe's
    // "water%02d" entry ("x", "y"); `shared` the style's "pipe" table
    // ("timefill", "image" formatted with the number).
    MinigameGridCircuitPipe(TLuaTable* own, TLuaTable* shared, unsigned int number);
    ~MinigameGridCircuitPipe();
    MinigameGridCircuitPipe(MinigameGridCircuitPipe const&) = delete;
    MinigameGridCircuitPipe& operator=(MinigameGridCircuitPipe const&) = delete;

    void LoadAssets();
    // Shows the pipe. Animated: revealed from the mode's edge over the fill
    // time, then the callback (not owned) is called once. Not animated:
    // full at once, nothing called.
    void Fill(int mode, Callback* callback, bool animate);
    // Copies the revealed extent into the sprite's source rectangle.
    void Update();
    void Draw(TDrawSpec const& spec);
    // Freezes a running fill where it is; its callback is never called.
    void Stop();
    // Hidden again; a running fill goes on.
    void Reset();
    void Pause();
    void Resume();

    // The transform a fill runs on: a sensor finds its slot by it.
    TM_Transform const* FillTransform() const { return &m_revealTransform; }

    static void CallbackFillComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    std::shared_ptr<TSprite> m_sprite;
    bool m_active = false;
    int m_fillMode = 0;
    unsigned int m_fillTime = 0;
    str m_imageName;
    TVec2 m_position;
    // Never drawn: its position is the revealed extent (x the width, y the
    // height revealed so far).
    TDrawSpec m_revealSpec;
    TM_Transform2D m_revealTransform;
    Callback* m_callback = nullptr;  // not owned
};
