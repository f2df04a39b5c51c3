/*
 * Keeps one framebuffer with colour and depth renderbuffers, built at the display's size and
 * shared by every render target. Make builds or reuses it. Begin saves the current binding,
 * optionally copies the screen corner in, and binds it. End restores the saved binding, and
 * Release deletes the objects. Begin and End must be paired, since mBound refuses a second Begin
 * until End runs.
 */
#include "nblib/render/rendertarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

TRenderTargetBuffer& TRenderTargetBuffer::Get()
{
    static TRenderTargetBuffer buffer;
    return buffer;
}

bool TRenderTargetBuffer::Make(int width, int height)
{
    // Names from a context that has gone mean nothing in the current one.
    if (mFramebuffer && !glIsFramebuffer(mFramebuffer))
        mFramebuffer = mColour = mDepth = 0;
    // A second Make at the same size, for example 800 by 600 twice, reuses the objects; any other
    // size rebuilds them.
    if (mFramebuffer && width == mWidth && height == mHeight)
        return true;
    Release();
    GLuint names[1];
    glGenFramebuffers(1, names);
    mFramebuffer = names[0];
    glGenRenderbuffers(1, names);
    mColour = names[0];
    glGenRenderbuffers(1, names);
    mDepth = names[0];

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, mColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The previous binding is restored before the result is checked, so Make leaves the caller's
    // framebuffer bound whether it succeeds or not.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        Release();
        return false;
    }
    mWidth = width;
    mHeight = height;
    return true;
}

bool TRenderTargetBuffer::Begin(int displayWidth, int displayHeight, int width, int height, bool copyScreen)
{
    if (mBound || displayWidth <= 0 || displayHeight <= 0 || !Make(displayWidth, displayHeight))
        return false;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &mPrevious);
    if (copyScreen) {
        // The target's corner: the top-left of the display, GL rows from the
        // bottom.
        int y = displayHeight - height;
        // The scissor test affects a blit, so it is switched off for the copy and restored with
        // the enable bits. Example: display 800 by 600 and target 128 by 64 give y = 536, so rows
        // 536 to 600, the top 64 of the screen, are copied to the same place.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(mPrevious));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
        glBlitFramebuffer(0, y, width, y + height, 0, y, width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glPopAttrib();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    mBound = true;
    return true;
}

void TRenderTargetBuffer::End()
{
    if (!mBound)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(mPrevious));
    mBound = false;
}

void TRenderTargetBuffer::Release()
{
    // The previous framebuffer is rebound before the objects are deleted; zero names are skipped.
    End();
    GLuint names[1];
    if (mFramebuffer) {
        names[0] = mFramebuffer;
        glDeleteFramebuffers(1, names);
    }
    if (mColour) {
        names[0] = mColour;
        glDeleteRenderbuffers(1, names);
    }
    if (mDepth) {
        names[0] = mDepth;
        glDeleteRenderbuffers(1, names);
    }
    mFramebuffer = mColour = mDepth = 0;
    mWidth = mHeight = 0;
}
