/*
 * Platform hooks for the window system: they make and delete the window manager, pass string-table
 * and redraw requests on to it, and give it a new root screen.
 */
#include "nblib/window/windowseams.h"

#include "nblib/window/screen.h"
#include "nblib/window/windowmanager.h"

TWindowManager* TWindowSeams::NewWindowManager()
{
    return new TWindowManager();
}

void TWindowSeams::DeleteWindowManager(TWindowManager* manager)
{
    delete manager;
}

void TWindowSeams::EnableStringTable(TWindowManager* manager, bool enable)
{
    manager->EnableStringTable(enable);
}

void TWindowSeams::InvalidateScreen(TWindowManager* manager)
{
    manager->InvalidateScreen();
}

void TWindowSeams::CreateScreen(TWindowManager* manager, unsigned int width, unsigned int height)
{
    // The screen is handed to the manager first and only sized afterwards.
    TScreen* screen = new TScreen();
    manager->SetScreen(screen);
    screen->SetWindowSize(width, height);
}
