// MessageListener: hands every message the window manager offers its
// listeners to a plain function of some object (the image button's fade
// pause, for one).
#pragma once

#include "nblib/script/message.h"

class MessageListener : public TMessageListener {
public:
    using Function = bool (*)(void* context, TMessage* message);

    MessageListener(void* context, Function function) : m_context(context), m_function(function) {}

    // The function's answer; false (not taken) without a context.
    bool OnMessage(TMessage* message) override
    {
        if (!m_context || !m_function)
            return false;
        return m_function(m_context, message);
    }

    void* m_context;
    Function m_function;
};
