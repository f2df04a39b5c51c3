/*
 * Holds the fader's reservation and fade-back clock, and draws the black overlay. DrawBlack opens
 * a TPlainDrawing scope, so the blend and colour it sets are undone when it returns.
 */
#include "nblib/platform/fader.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>

bool TFader::Reserve(bool available) {
    // A second request while the fader is held is refused, so that switch goes ahead without a
    // fade.
    if (mReserved || !available) return false;
    mReserved = true;
    return true;
}

void TFader::StartFromBlack(unsigned int now) {
    mFromBlack = true;
    mStart = now;
}

float TFader::FromBlackLevel(unsigned int now) {
    if (!mFromBlack) return 0.0f;
    // Unsigned subtraction keeps the elapsed time right even when the timer wraps between the
    // start and now.
    unsigned int const elapsed = now - mStart;
    if (elapsed >= kFromBlackMs) {
        mFromBlack = false;
        return 0.0f;
    }
    // Falls linearly; e.g. 1500 ms in gives 1 - 1500/3000 = 0.5.
    return 1.0f - static_cast<float>(elapsed) / static_cast<float>(kFromBlackMs);
}

TPlainDrawing::TPlainDrawing(int width, int height) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

TPlainDrawing::~TPlainDrawing() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void TFader::DrawBlack(float alpha, int width, int height) {
    // Nothing is drawn for fully clear black or an empty drawable; an alpha above 1 is clamped
    // below.
    if (alpha <= 0.0f || width <= 0 || height <= 0) return;
    TPlainDrawing plain(width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, std::min(alpha, 1.0f));
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}
