/*
 * Turns a plug-in's catalogue into one string, as JSON or as text, and sends it to a stream.
 * runInfo opens the plug-in, reads the catalogue and calls one of the two public renderers, which
 * put the identity first and then go through the parameters in list order. Both end in the same
 * number, string and version formatting, so a value reads alike in either form. A failure to open
 * or read ends the command before anything reaches the output stream.
 */
#include "host/commands/info_command.h"

#include "host/commands/command_support.h"
#include "host/commands/json_writer.h"

#include <algorithm>
#include <ostream>

namespace pl::host {
namespace {

// Goes through the JSON number writer, so the text output also gets the shortest digits that read
// back to the same float: 0.83 gives "0.83". NaN and infinities come out as null here too.
std::string numberText(float value) {
    std::string text;
    appendJsonNumber(text, value);
    return text;
}

std::string quoted(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

// Joins the parts as whole numbers: 2 and 10 give "2.10", which differs from "2.1". Read as a
// decimal number the two would be equal, so the JSON has to carry it as a string.
std::string versionText(FFUInt32 major, FFUInt32 minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

void writeParamJson(JsonWriter& json, const CatalogueParam& p) {
    json.beginObject();
    json.field("index", p.index);
    json.field("name", p.name);
    json.field("displayName", p.displayName);
    json.field("type", parameterTypeName(p.type));
    json.field("typeCode", p.type);
    json.field("group", p.group);
    json.field("min", p.min);
    json.field("max", p.max);
    // The JSON type of "default" follows the parameter type, so a reader has to look at "type" or
    // "typeCode" before taking it as a number.
    if (isTextType(p.type))
        json.field("default", p.defaultText);
    else
        json.field("default", p.defaultValue);
    json.field("visible", p.visible);
    json.field("usage", usageName(p.usage));
    // A type with an element list gets both arrays even when they are empty, so a reader can count
    // on the keys. Another type gets them when it has separators.
    if (hasElementList(p.type) || !p.separators.empty()) {
        json.key("elements");
        json.beginArray();
        for (const CatalogueElement& e : p.elements) {
            json.beginObject(true);
            json.field("name", e.name);
            json.field("value", e.value);
            json.endObject();
        }
        json.endArray();
        json.key("separators");
        json.beginArray(true);
        for (FFUInt32 s : p.separators) json.value(s);
        json.endArray();
    }
    if (p.type == FF_TYPE_FILE) {
        json.key("extensions");
        json.beginArray(true);
        for (const std::string& e : p.extensions) json.value(e);
        json.endArray();
    }
    json.endObject();
}

void writeParamText(std::string& out, const CatalogueParam& p) {
    out += "  [" + std::to_string(p.index) + "] " + quoted(p.name);
    if (p.displayName != p.name) out += " shown as " + quoted(p.displayName);
    out += "\n      " + std::string(parameterTypeName(p.type)) + " (" + std::to_string(p.type) + ")";
    out += ", group " + quoted(p.group);
    if (isTextType(p.type))
        out += ", default " + quoted(p.defaultText);
    else
        out += ", default " + numberText(p.defaultValue);
    out += ", range " + numberText(p.min) + " .. " + numberText(p.max);
    out += p.visible ? ", visible" : ", hidden";
    if (p.usage != FF_USAGE_STANDARD) out += ", usage " + std::string(usageName(p.usage));
    out += '\n';
    if (p.type == FF_TYPE_FILE) {
        out += "      extensions:";
        for (const std::string& e : p.extensions) out += " " + e;
        out += '\n';
    }
    // all_of is true for an empty list, so the test below also asks for elements; without that, a
    // parameter with no elements would print "0 unnamed elements:".
    const bool unnamed = std::all_of(p.elements.begin(), p.elements.end(),
                                     [](const CatalogueElement& e) { return e.name.empty(); });
    if (!p.elements.empty() && unnamed && p.separators.empty()) {
        // FFT bins and the like: values only, on one line.
        out += "      " + std::to_string(p.elements.size()) + " unnamed elements:";
        for (const CatalogueElement& e : p.elements) out += " " + numberText(e.value);
        out += '\n';
    } else if (hasElementList(p.type) || !p.separators.empty()) {
        out += "      " + std::to_string(p.elements.size()) + " elements";
        if (!p.separators.empty()) out += " (| marks a separator before the element)";
        out += ":\n";
        for (size_t e = 0; e < p.elements.size(); ++e) {
            // Separators are list positions, not element values: a separator of 2 puts the bar
            // before the third element, whatever its value. Both prefixes are eight characters
            // wide, which keeps the positions in one column.
            const bool separator =
                std::find(p.separators.begin(), p.separators.end(), FFUInt32(e)) != p.separators.end();
            out += separator ? "      | " : "        ";
            out += std::to_string(e) + " " + quoted(p.elements[e].name) + " = " + numberText(p.elements[e].value);
            out += '\n';
        }
    }
}

}  // namespace

std::string catalogueToJson(const PluginCatalogue& c) {
    std::string out;
    JsonWriter json(out);
    json.beginObject();
    json.field("id", c.uniqueId);
    json.field("name", c.name);
    json.field("api", versionText(c.apiMajor, c.apiMinor));
    json.field("type", pluginTypeName(c.type));
    json.field("version", versionText(c.versionMajor, c.versionMinor));
    json.field("description", c.description);
    json.field("about", c.about);
    json.key("thumbnail");
    json.beginObject(true);
    json.field("width", c.thumbnailWidth);
    json.field("height", c.thumbnailHeight);
    json.endObject();
    json.key("inputs");
    json.beginObject(true);
    json.field("min", c.minInputs);
    json.field("max", c.maxInputs);
    json.endObject();
    json.field("setTime", c.setTime);
    json.field("topLeftOrientation", c.topLeftOrientation);
    json.key("parameters");
    json.beginArray();
    for (const CatalogueParam& p : c.parameters) writeParamJson(json, p);
    json.endArray();
    // Closing the outermost object also appends the final newline, so the document needs none from
    // the caller.
    json.endObject();
    return out;
}

std::string catalogueToText(const PluginCatalogue& c) {
    std::string out;
    out += c.name + " [" + c.uniqueId + "]\n";
    out += "  " + std::string(pluginTypeName(c.type)) + ", FFGL API " + versionText(c.apiMajor, c.apiMinor) +
           ", version " + versionText(c.versionMajor, c.versionMinor) + "\n";
    if (!c.description.empty()) out += "  " + c.description + "\n";
    if (!c.about.empty()) out += "  about: " + c.about + "\n";
    if (c.thumbnailWidth != 0)
        out += "  thumbnail: " + std::to_string(c.thumbnailWidth) + " x " + std::to_string(c.thumbnailHeight) + "\n";
    else
        out += "  thumbnail: none\n";
    out += "  inputs: " + std::to_string(c.minInputs) + " .. " + std::to_string(c.maxInputs);
    out += std::string(", host time: ") + (c.setTime ? "yes" : "no");
    out += std::string(", top-left textures: ") + (c.topLeftOrientation ? "yes" : "no") + "\n";
    out += "\n" + std::to_string(c.parameters.size()) + " parameters:\n";
    for (const CatalogueParam& p : c.parameters) writeParamText(out, p);
    return out;
}

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<PluginLibrary> library = openPluginForCommand(options.pluginPath, err);
    if (!library) return 1;
    PluginCatalogue catalogue;
    std::string error;
    if (!readCatalogue(*library, catalogue, error)) {
        err << "prismaloom: " << error << '\n';
        return 1;
    }
    out << (options.json ? catalogueToJson(catalogue) : catalogueToText(catalogue));
    // The flush pushes buffered text out before the stream is tested; a full disk or closed pipe
    // would otherwise show up after the exit code was chosen.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace pl::host
