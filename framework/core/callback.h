// The completion records of the framework: a context object and a static
// function of its class (named Callback...) that calls the member of the
// same name on the context.
#pragma once

class TM_Transform;

// Handed to widgets by their callers, who keep ownership; called once when
// the widget's animation or dialogue ends.
struct Callback {
    void* context = nullptr;
    void (*function)(void* context, TM_Transform* transform) = nullptr;

    void Call(TM_Transform* transform) const
    {
        if (function)
            function(context, transform);
    }
};
