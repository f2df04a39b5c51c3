#include "nblib/files/settings.h"

#include "nblib/base/config.h"
#include "nblib/files/xml.h"

bool nbApplySettings(char const* name) {
    TXmlNode root;
    root.ParseFile(name);
    TXmlNode* settings = root.GetChild("settings");
    if (!settings) return false;
    str key;
    TXmlNode* child = nullptr;
    settings->ResetChildren();
    while (settings->GetNextChild(&key, &child)) TConfig::SetConfig(key, child->GetContent());
    return true;
}
