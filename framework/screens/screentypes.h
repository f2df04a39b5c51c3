// The framework's window types as screen scripts name them: "GameWindow",
// "DialogWindow" and "ParticleWindow".
#pragma once

class TWindowManager;

void RegisterScreenWindowTypes(TWindowManager& manager);
// Lets the framework tick ask every screen to make its textures again (part
// of RegisterScreenWindowTypes, for programs that register the types from a
// table of their own).
void InstallScreenTextureCheck();
