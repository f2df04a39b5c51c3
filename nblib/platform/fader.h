// The display fader: a switch between a window and full screen fades the
// screen to black (0.5 s, waited for), switches, and fades back from black
// over 3 s while the game draws on. The fades are drawn by us over the
// picture. One switch holds the fader at a time; a request while it is held,
// or where there is no screen to fade, is refused and the switch happens
// without a fade.
#pragma once

// Plain 2D drawing over a whole drawable of width x height: saves the GL
// state, turns off what would change flat colour or pixels (scissor, texture,
// depth, lighting, tests), sets the viewport to the drawable and identity
// matrices (so -1..1 spans it), and puts everything back when it goes.
class TPlainDrawing {
public:
    TPlainDrawing(int width, int height);
    ~TPlainDrawing();
    TPlainDrawing(TPlainDrawing const&) = delete;
    TPlainDrawing& operator=(TPlainDrawing const&) = delete;
};

class TFader {
public:
    static constexpr unsigned int kToBlackMs = 500;
    static constexpr unsigned int kFromBlackMs = 3000;

    // Takes the fader; false (refused) when it is held or unavailable.
    bool Reserve(bool available);
    void Release() { mReserved = false; }
    bool IsReserved() const { return mReserved; }

    // Starts the fade back from black at now (ms).
    void StartFromBlack(unsigned int now);
    // How black the picture is at now: 1 at the start of the fade back, 0
    // once it is over (and then it is over for good).
    float FromBlackLevel(unsigned int now);
    bool IsFadingFromBlack() const { return mFromBlack; }

    // Lays black of the given alpha over the whole drawable (width x height)
    // of the current OpenGL context; GL state is left as it was.
    static void DrawBlack(float alpha, int width, int height);

private:
    bool mReserved = false;
    bool mFromBlack = false;
    unsigned int mStart = 0;
};
