/*
 * Parses the named XML file and copies each child of its "settings" element into the configuration
 * store, with the tag as key and the content as value, skipping keys the filter refuses.
 */
#include "nblib/files/settings.h"

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/xml.h"

bool nbApplySettings(char const* name, TSettingsKeyFilter refused) {
    TXmlNode root;
    root.ParseFile(name);
    TXmlNode* settings = root.GetChild("settings");
    if (!settings) return false;
    str key;
    TXmlNode* child = nullptr;
    // Puts the child cursor back at the first child before the loop.
    settings->ResetChildren();
    while (settings->GetNextChild(&key, &child)) {
        if (refused && refused(key)) {
            WriteDbg("%s: the key '%s' cannot be set from this file; skipped", name, key.c_str());
            continue;
        }
        TConfig::SetConfig(key, child->GetContent());
    }
    return true;
}
