/*
 * Lets a texture be drawn into as a render target. The constructor saves the bound framebuffer,
 * every attribute and both matrices. It then binds a new framebuffer with the texture as its
 * colour target and sets a width-by-height orthographic projection. The destructor rebinds the
 * saved framebuffer, deletes its own and pops everything in reverse, ending in model-view mode.
 */
#include "nblib/render/texturetarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

TTextureTarget::TTextureTarget(unsigned int texture, unsigned int width, unsigned int height)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &mPrevious);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    mFramebuffer = fb;
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Ready reports whether the framebuffer is complete; the viewport and state setup below run
    // either way.
    mReady = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
}

TTextureTarget::~TTextureTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(mPrevious));
    GLuint fb = mFramebuffer;
    glDeleteFramebuffers(1, &fb);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
