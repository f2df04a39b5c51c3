// Small services of the framework: the hours:minutes:seconds text of playing
// times, and where each colour channel lies in a packed TColor32.
#pragma once

#include "nblib/base/str.h"

// "%02d:%02d:%02d" of hours, minutes and seconds; hours are not capped.
str NumberToStrTimeFormat(unsigned int seconds);

// Bit positions of the channels in a TColor32 word and the alpha mask; 0
// until InitChannelShiftsAndMasks runs at start-up.
extern int g_redShift;
extern int g_greenShift;
extern int g_blueShift;
extern int g_alphaShift;
extern unsigned int g_alphaMask;

void InitChannelShiftsAndMasks();
