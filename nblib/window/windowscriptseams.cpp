#include "nblib/window/windowscriptseams.h"

#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscript.h"

void TWindowScriptSeams::AttachWindowScript(TWindowManager* manager) {
    // The platform's frame tasks own the script from here on.
    manager->AttachWindowScript(new TWindowScript());
}

void TWindowScriptSeams::CloseRequested(TWindowManager* manager) {
    if (auto* script = dynamic_cast<TWindowScript*>(manager->GetScript())) script->CloseRequested();
}
