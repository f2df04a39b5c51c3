// Small readers of script data shared by the map, its travel animation and
// the tutorial pop-ups.
#pragma once

#include <initializer_list>

#include "framework/core/frameworkutils.h"
#include "nblib/base/str.h"

// An image name made from a format that data gives, such as "map%02d.png",
// and one number. The format must hold exactly one integer conversion
// (flags and a width allowed, "%%" for a percent sign); any other format is
// logged under what (unless what is null, for a caller that reports it in
// its own words), and false leaves name empty.
bool nbFormatNumberedName(str const& format, int number, char const* what, str* name);
// The same with several numbers, such as a journal entry's id made of a
// location and a line: the format holds at most as many integer conversions
// as there are numbers (none is allowed); they take the numbers in order and
// the numbers left over are unused, as printf leaves surplus arguments.
bool nbFormatNumberedName(str const& format, std::initializer_list<int> numbers, char const* what, str* name);
