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

// Without a renderer the first frame is still black.
void TEngineSeams::DisplaySet(unsigned int, unsigned int, bool, bool first) {
    if (!first) return;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (TPlatformData* data = Data()) data->SwapBuffers();
}

void TEngineSeams::EndDraw(bool present) {
    if (!present) {
        glFlush();
        return;
    }
    if (TPlatformData* data = Data()) data->SwapBuffers();
}
