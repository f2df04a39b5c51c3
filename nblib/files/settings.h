// settings.xml: the assets' configuration file. Every child of its "settings"
// element is one configuration value: the tag name is the key, the text
// content the value.
#pragma once

// Where start-up reads the settings from.
constexpr char const* kSettingsFile = "::assets/settings.xml";

#include "nblib/base/str.h"

// Answers true for keys the settings file may not set.
typedef bool (*TSettingsKeyFilter)(str key);

// Stores every setting of the file in the configuration store, in document
// order (a key given twice keeps its last value). Keys that refused answers
// true for are skipped with a debug line. False, changing nothing, when the
// file is missing or has no "settings" element.
bool nbApplySettings(char const* name = kSettingsFile, TSettingsKeyFilter refused = nullptr);
