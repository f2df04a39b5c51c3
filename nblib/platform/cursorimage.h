// The engine's default cursor image, registered as "__systemcursor__.png".
#pragma once

extern unsigned char const kSystemCursorPng[];
extern unsigned int const kSystemCursorPngSize;
