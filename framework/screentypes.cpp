/*
 * Registers only the "ParticleWindow" type with the window manager.
 */
#include "framework/screentypes.h"

#include "framework/particlewindow.h"
#include "nblib/window/windowmanager.h"

void RegisterScreenWindowTypes(TWindowManager& manager)
{
    manager.AddWindowType(str("ParticleWindow"), ParticleSystemWindow::ClassId());
}
