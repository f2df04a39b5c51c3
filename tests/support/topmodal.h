// Finding a window by name under the top modal window, for the suites that
// build screens through the window script.
#pragma once

#include "nblib/base/str.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"

namespace testsupport {

// The child named name of the top modal window when it is a W; null when
// there is no modal window, no such child, or it is of another class.
template <class W>
W* TopModalChild(TWindowManager* manager, char const* name)
{
    TModalWindow* top = manager->GetTopModalWindow();
    TWindow* window = top ? top->GetChildWindow(str(name), -1) : nullptr;
    return window && window->IsKindOf(W::ClassId()) ? static_cast<W*>(window) : nullptr;
}

}  // namespace testsupport
