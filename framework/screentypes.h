// The framework's window types as screen scripts name them: "GameWindow",
// "DialogWindow" and "ParticleWindow".
#pragma once

class TWindowManager;

void RegisterScreenWindowTypes(TWindowManager& manager);
