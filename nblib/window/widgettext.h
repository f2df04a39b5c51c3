// Small rules the widgets share: UTF-8 character lengths read from a lead
// byte, and whether a window shows up to its modal level.
#pragma once

#include <cstddef>

#include "nblib/base/str.h"
#include "nblib/window/window.h"

// The byte length of the character whose first byte is lead: below 0xC0
// one, below 0xE0 two, below 0xF0 three, otherwise four.
inline unsigned int nbUtf8LeadLength(unsigned char lead) {
    return lead < 0xC0 ? 1u : lead < 0xE0 ? 2u : lead < 0xF0 ? 3u : 4u;
}

// The length of the character at byte offset at, never reaching past the
// end of the text (a sequence cut by the end is shorter than its lead
// byte says).
inline unsigned int nbUtf8CharLength(str const& text, unsigned int at) {
    if (at >= text.length()) return 0;
    unsigned int const n = nbUtf8LeadLength(static_cast<unsigned char>(text[at]));
    return n < text.length() - at ? n : text.length() - at;
}

// Visible itself and every ancestor up to and including the nearest modal
// window (a modal window needs only its own flag); a chain that ends
// without a modal window does not count.
inline bool nbVisibleUpToModal(TWindow const* window) {
    for (TWindow const* w = window; w; w = w->GetParent()) {
        if (!w->IsVisible()) return false;
        if (w->GetFlags() & TWindow::kModal) return true;
    }
    return false;
}
