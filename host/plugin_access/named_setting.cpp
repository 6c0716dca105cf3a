/*
 * Turns one typed setting into a parameter change: the name is looked up in entries the caller
 * read beforehand, the text goes through applyParameterText, and the reported value is read back
 * from the instance.
 */
#include "host/plugin_access/named_setting.h"

namespace pl::host {

bool splitNamedSetting(std::string_view setting, NamedSetting& out) {
    const size_t equals = setting.find('=');
    if (equals == std::string_view::npos) return false;
    out.name = std::string(setting.substr(0, equals));
    // Later '=' signs stay in the value: "A=b=c" gives name "A" and text "b=c".
    out.text = std::string(setting.substr(equals + 1));
    return true;
}

bool applyNamedSetting(PluginInstance& instance, const std::vector<ParameterEntry>& entries,
                       const NamedSetting& setting, std::string& applied, std::string& error) {
    const ParameterEntry* entry = findParameter(entries, setting.name);
    if (entry == nullptr) {
        error = "unknown parameter \"" + setting.name + "\" (`prismaloom info` lists them)";
        return false;
    }
    if (!applyParameterText(instance, *entry, setting.text, error)) return false;
    instance.takeEvents();
    applied = entry->name + " = " + describeValue(instance, *entry);
    return true;
}

}  // namespace pl::host
