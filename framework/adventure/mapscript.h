// Small readers of script data shared by the map, its travel animation and
// the tutorial pop-ups.
#pragma once

#include "framework/core/frameworkutils.h"
#include "nblib/base/str.h"

// An image name made from a format that data gives, such as "map%02d.png",
// and one number. The format must hold exactly one integer conversion
// (flags and a width allowed, "%%" for a percent sign); any other format is
// logged under what, and false leaves name empty.
bool nbFormatNumberedName(str const& format, int number, char const* what, str* name);
