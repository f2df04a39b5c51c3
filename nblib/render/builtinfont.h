// The built-in font: an MVC4 image of DejaVu Sans held in the program,
// used when no font file can be found.
#pragma once

class TMvecFont;

extern unsigned char const gBuiltinFont[];
extern unsigned int const gBuiltinFontSize;

// A new font on a fresh copy of the built-in image.
TMvecFont* nbNewBuiltinFont();
