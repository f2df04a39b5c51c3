/*
 * Registers the three framework window types under their script names. It also installs the window
 * manager's texture hook, which asks each GameWindow screen to make its textures and counts a
 * false answer as a failure.
 */
#include "framework/screens/screentypes.h"

#include "framework/screens/dialogwindow.h"
#include "framework/screens/gamewindow.h"
#include "framework/screens/particlewindow.h"
#include "framework/core/windowmanager.h"
#include "nblib/window/windowmanager.h"

namespace {

// The framework tick asks every screen to make its textures again.
bool ScreenTexturesFailed(TWindow* window)
{
    // Windows that are not GameWindows never count as failed.
    return window->IsKindOf(GameWindow::ClassId()) && !static_cast<GameWindow*>(window)->CreateTextures();
}

}  // namespace

void RegisterScreenWindowTypes(TWindowManager& manager)
{
    manager.AddWindowType(str("GameWindow"), GameWindow::ClassId());
    manager.AddWindowType(str("DialogWindow"), DialogWindow::ClassId());
    manager.AddWindowType(str("ParticleWindow"), ParticleSystemWindow::ClassId());
    InstallScreenTextureCheck();
}

void InstallScreenTextureCheck()
{
    WindowManager::ms_createTexturesFailed = &ScreenTexturesFailed;
}
