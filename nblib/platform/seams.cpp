/*
 * Keeps the seams implementation the program installed and falls back to a static default instance
 * when none is. It also holds the default bodies of the two display seams that do real work: the
 * first display set-up clears the surface to black, and end of frame either flushes or presents
 * through the platform data.
 */
#include "nblib/platform/seams.h"

#include <SDL2/SDL_opengl.h>

#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"

namespace {

TEngineSeams gDefaults;
TEngineSeams* gInstalled = nullptr;

TPlatformData* Data() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetPlatformData() : nullptr;
}

} // namespace

TEngineSeams::~TEngineSeams() = default;

TEngineSeams& TEngineSeams::Get() {
    return gInstalled ? *gInstalled : gDefaults;
}

void TEngineSeams::Install(TEngineSeams* seams) {
    gInstalled = seams;
}

// Without a renderer the surface still starts black.
void TEngineSeams::DisplaySet(unsigned int, unsigned int, bool, bool first) {
    if (!first) return;
    // Saving the enable and colour-buffer state keeps the disabled scissor test and the black
    // clear colour from leaking into whatever GL state the caller had.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
    if (TPlatformData* data = Data()) data->ClearFrontBuffer();
}

void TEngineSeams::EndDraw(bool present) {
    if (!present) {
        glFlush();
        return;
    }
    if (TPlatformData* data = Data()) data->SwapBuffers();
}
