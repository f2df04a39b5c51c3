// What the program says about itself: the product name and version that an
// application bundle would carry, as constants of our own.
#pragma once

constexpr char const* kBundleName = "Emberwick";
constexpr char const* kBundleVersion = "1.0";
