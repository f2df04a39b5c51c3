// The engine's default cursor image, registered as "__systemcursor__.png".
#pragma once

// The name the image is registered under; the renderer makes it the cursor
// (hot spot (1, 1)) when the display is first set up.
constexpr char const* kSystemCursorName = "__systemcursor__.png";

extern unsigned char const kSystemCursorPng[];
extern unsigned int const kSystemCursorPngSize;
