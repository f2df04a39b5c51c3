// TFailure: where script-data faults are reported (the particle system
// calls it). The engine's own reports go to the debug output; a caller may
// hand in another implementation.
#pragma once

class TFailure {
public:
    virtual ~TFailure() = default;
    // "%s(%d): %s" with file, line and message.
    virtual void Failure(char const* message, int line, char const* file);
    virtual void Status(char const* text);
};
