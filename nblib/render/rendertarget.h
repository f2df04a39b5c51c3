// The framebuffer a render target is drawn in. It has the display's size and
// layout, so a target occupies the same corner (and the same viewport,
// scissor and flipped projection) that it would in the back buffer, but the
// frame on screen is never drawn over and a target can be opened whenever no
// frame is. Targets that start over "whatever the back buffer holds" get a
// copy of that corner of the back buffer first.
#pragma once

class TRenderTargetBuffer {
public:
    // The one buffer of the display handler.
    static TRenderTargetBuffer& Get();

    // Binds the buffer for a target of width x height on a display of
    // displayWidth x displayHeight; with copyScreen the target's corner of
    // the back buffer is copied in. False when the buffer cannot be made;
    // drawing then goes to the back buffer as it is.
    bool Begin(int displayWidth, int displayHeight, int width, int height, bool copyScreen);
    // Back to the framebuffer that was bound before Begin.
    void End();
    // Frees the GL objects (with the context that made them current).
    void Release();

private:
    bool Make(int width, int height);

    unsigned int mFramebuffer = 0;
    unsigned int mColour = 0;
    unsigned int mDepth = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mPrevious = 0;
    bool mBound = false;
};
