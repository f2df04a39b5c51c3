// The engine subsystems the game links, joined to the platform for as long
// as this object lives: the renderer, windows, window script, sound and the
// game-state store, and the game-state "mute" reaching the sound manager.
#pragma once

#include <memory>

class GameProgramSeams {
public:
    GameProgramSeams();
    ~GameProgramSeams();
    GameProgramSeams(GameProgramSeams const&) = delete;
    GameProgramSeams& operator=(GameProgramSeams const&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
