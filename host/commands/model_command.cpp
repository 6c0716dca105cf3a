/*
 * Loads a model file, or builds a built-in shape, and reports the result as plain text or JSON.
 * runModel times the work and hands the model to makeReport, which derives the status line and
 * vertex totals; one of the two printers then writes that report to the output stream. A failure
 * does not cut this path short: it travels as the error text inside the built model, so a failed
 * load is still reported in the chosen format. After printing, the same error text decides the
 * exit code.
 */
#include "host/commands/model_command.h"

#include "host/commands/json_writer.h"
#include "import/model_import.h"
#include "model/built_model.h"
#include "model/shapes/shapes.h"
#include "plugin/model_status.h"

#include <cctype>
#include <chrono>
#include <ostream>

namespace pl::host {
namespace {

// What a user wants to know about a model, gathered once for both outputs.
struct ModelReport {
    // The path as the user gave it, or the built model's own sourcePath for a shape. It also names
    // the model in the final error line.
    std::string source;
    // Must not be null once makeReport has run: the printers and the exit code check dereference
    // it without a test.
    std::shared_ptr<const BuiltModel> model;
    std::string status;
    double loadMilliseconds = -1.0;  // -1: not a file
    double buildMilliseconds = 0.0;
    // Totals over the primitives, summed once in makeReport so that both printers show the same
    // figures.
    uint64_t vertices = 0, wireVertices = 0, pointVertices = 0;
};

// Measured on the steady clock, so a change of the system time cannot distort the result. The
// floating-point duration keeps fractions: 1500 microseconds come back as 1.5.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Leaves both times at their defaults, because only the caller knows them. A shape therefore keeps
// loadMilliseconds at -1, and the printers leave that entry out.
ModelReport makeReport(std::string source, std::shared_ptr<const BuiltModel> model) {
    ModelReport report;
    report.source = std::move(source);
    report.model = std::move(model);
    // Bound to the report's pointer, since the parameter is empty after the move above.
    const BuiltModel& m = *report.model;
    // An empty error is the mark of success throughout this code. On failure the status holds the
    // short reason, while the full text stays in the model and is printed as the message.
    report.status = m.error.empty() ? modelStatusText(m.triangleCount, m.pointCount) : shortFailureReason(m.error);
    for (const BuiltPrimitive& primitive : m.primitives) {
        report.vertices += primitive.vertices.size();
        report.wireVertices += primitive.wireVertices.size();
        report.pointVertices += primitive.pointVertices.size();
    }
    return report;
}

// Pairs a label for the output with an index into the model's images. A negative index means the
// material has no such texture. The name points at a string literal, so nothing has to own it.
struct TextureSlot {
    const char* name;
    int32_t image;
};

// Returns unset slots too, so callers must skip negative indices themselves. The order here is the
// order in which both printers list the textures.
std::vector<TextureSlot> textureSlots(const ImportedMaterial& m) {
    return {{"baseColor", m.baseColorTexture},
            {"metallicRoughness", m.metallicRoughnessTexture},
            {"normal", m.normalTexture},
            {"occlusion", m.occlusionTexture},
            {"emissive", m.emissiveTexture}};
}

// Accepts an index that fits no image and says so instead of reading outside the list: with 3
// images, index 5 gives "image 5 (missing)". The negative test comes first because the cast to
// size_t would turn -1 into a huge number.
std::string imageText(const BuiltModel& model, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= model.images.size())
        return "image " + std::to_string(index) + " (missing)";
    const RgbaImage& image = model.images[static_cast<size_t>(index)];
    return "image " + std::to_string(index) + " \"" + image.name + "\" " + std::to_string(image.width) + "x" +
           std::to_string(image.height);
}

// Expects at least count values behind the pointer. Numbers go through appendJsonNumber, so the
// precision set on the output stream has no effect on them. The space is added before each value
// but the first, which leaves none at the end.
std::string numbersText(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        appendJsonNumber(text, values[i]);
    }
    return text;
}

void printText(const ModelReport& r, std::ostream& out) {
    const BuiltModel& m = *r.model;
    out << r.source << "\n";
    out << "  status: " << r.status << "\n";
    if (!m.error.empty()) out << "  message: " << m.error << "\n";
    // Skipped for shapes, whose load time is still -1. A file that loads in 0 ms is still listed.
    if (r.loadMilliseconds >= 0.0) out << "  load time: " << r.loadMilliseconds << " ms\n";
    out << "  build time: " << r.buildMilliseconds << " ms\n";
    // A failed model ends here, after its status, message and times. The JSON output has no such
    // exit and writes the remaining keys for a failed model too.
    if (!m.error.empty()) return;
    out << "  primitives: " << m.primitives.size() << ", triangles: " << m.triangleCount << ", points: " << m.pointCount
        << "\n";
    out << "  vertex records: " << r.vertices << " main, " << r.wireVertices << " clean wire, " << r.pointVertices
        << " point cloud\n";
    out << "  up axis: " << (m.upAxis == 2 ? "Z" : "Y") << ", logo: " << (m.hasLogo ? "yes" : "no")
        << (m.hideLogo ? " (file hides the logo)" : "") << "\n";
    out << "  screens:";
    if (m.screenMask == 0) out << " none";
    // Bit s of the mask stands for screen s, so numbering starts at 1 and bit 0 is not looked at.
    // A mask of 10 (binary 1010) lists screens 1 and 3. The names are indexed by the screen number
    // itself, without subtracting 1.
    for (int s = 1; s <= 9; ++s)
        if (m.screenMask & (1u << s)) out << " " << s << " \"" << m.screenNames[static_cast<size_t>(s)] << "\"";
    out << "\n";
    out << "  bounds: " << numbersText(m.boundsMin, 3) << " .. " << numbersText(m.boundsMax, 3) << "\n";
    out << "  gpu bytes: " << m.gpuBytes << "\n";
    if (!m.nodes.empty()) {
        out << "  nodes: " << m.nodes.size() << "\n";
        for (size_t i = 0; i < m.nodes.size(); ++i)
            out << "    [" << i << "] \"" << m.nodes[i].name << "\" parent " << m.nodes[i].parent
                << (m.nodes[i].skin >= 0 ? ", skin " + std::to_string(m.nodes[i].skin) : std::string()) << "\n";
    }
    if (!m.skins.empty()) {
        out << "  skins: " << m.skins.size() << "\n";
        for (size_t i = 0; i < m.skins.size(); ++i) out << "    [" << i << "] " << m.skins[i].joints.size() << " joints\n";
    }
    if (!m.animations.empty()) {
        out << "  animations: " << m.animations.size() << "\n";
        for (const ImportedAnimation& a : m.animations) out << "    \"" << a.name << "\" " << a.duration << " s\n";
    }
    out << "  materials: " << m.materials.size() << "\n";
    for (size_t i = 0; i < m.materials.size(); ++i) {
        const ImportedMaterial& mat = m.materials[i];
        out << "    [" << i << "] \"" << mat.name << "\" base " << numbersText(mat.baseColorFactor, 4) << ", metallic "
            << mat.metallicFactor << ", roughness " << mat.roughnessFactor;
        // Screen 0 means that the material is not a screen. This and the flags below are mentioned
        // only when set, to keep the line short.
        if (mat.screen) out << ", screen " << mat.screen;
        if (mat.logo) out << ", logo";
        if (mat.hollow) out << ", hollow";
        if (mat.tint) out << ", tint";
        out << "\n";
        // An index beyond the image list still gets a line here, marked as missing by imageText.
        for (const TextureSlot& slot : textureSlots(mat))
            if (slot.image >= 0) out << "        " << slot.name << ": " << imageText(m, slot.image) << "\n";
    }
    out << "  images: " << m.images.size() << "\n";
    for (size_t i = 0; i < m.images.size(); ++i) out << "    " << imageText(m, static_cast<int32_t>(i)) << "\n";
}

// Builds the whole document in a string and writes it to the stream in one go at the end. Calls
// that begin and end an object or array must stay paired and nested, and a key must come directly
// before the value it names.
void printJson(const ModelReport& r, std::ostream& out) {
    const BuiltModel& m = *r.model;
    std::string text;
    JsonWriter json(text);
    json.beginObject();
    json.field("source", r.source);
    json.field("loaded", m.error.empty());
    json.field("status", r.status);
    json.field("message", m.error);
    if (r.loadMilliseconds >= 0.0) json.field("loadMilliseconds", static_cast<float>(r.loadMilliseconds));
    json.field("buildMilliseconds", static_cast<float>(r.buildMilliseconds));
    json.field("primitives", static_cast<uint32_t>(m.primitives.size()));
    json.field("triangles", static_cast<uint32_t>(m.triangleCount));
    json.field("points", static_cast<uint32_t>(m.pointCount));
    json.field("vertexRecords", static_cast<uint32_t>(r.vertices));
    json.field("cleanWireRecords", static_cast<uint32_t>(r.wireVertices));
    json.field("pointCloudRecords", static_cast<uint32_t>(r.pointVertices));
    json.field("upAxis", m.upAxis == 2 ? "Z" : "Y");
    json.field("hasLogo", m.hasLogo);
    json.field("hideLogo", m.hideLogo);
    json.key("screens");
    json.beginArray();
    // Same bit test as in printText, but with no screens the array is simply empty instead of
    // saying "none".
    for (int s = 1; s <= 9; ++s)
        if (m.screenMask & (1u << s)) {
            json.beginObject(true);
            json.field("number", static_cast<uint32_t>(s));
            json.field("name", m.screenNames[static_cast<size_t>(s)]);
            json.endObject();
        }
    json.endArray();
    json.key("boundsMin");
    json.beginArray(true);
    for (float v : m.boundsMin) json.value(v);
    json.endArray();
    json.key("boundsMax");
    json.beginArray(true);
    for (float v : m.boundsMax) json.value(v);
    json.endArray();
    json.field("gpuBytes", static_cast<float>(m.gpuBytes));
    json.key("nodes");
    json.beginArray();
    for (const ImportedNode& node : m.nodes) {
        json.beginObject(true);
        json.field("name", node.name);
        // Parent and skin can be negative, which is why they are not cast to uint32_t like the
        // counts: -1 would turn into 4294967295.
        json.field("parent", static_cast<float>(node.parent));
        json.field("skin", static_cast<float>(node.skin));
        json.endObject();
    }
    json.endArray();
    json.key("skins");
    json.beginArray(true);
    for (const ImportedSkin& skin : m.skins) json.value(static_cast<uint32_t>(skin.joints.size()));
    json.endArray();
    json.key("animations");
    json.beginArray();
    for (const ImportedAnimation& a : m.animations) {
        json.beginObject(true);
        json.field("name", a.name);
        json.field("duration", a.duration);
        json.endObject();
    }
    json.endArray();
    json.key("materials");
    json.beginArray();
    for (const ImportedMaterial& mat : m.materials) {
        json.beginObject();
        json.field("name", mat.name);
        json.key("baseColorFactor");
        json.beginArray(true);
        for (float v : mat.baseColorFactor) json.value(v);
        json.endArray();
        json.field("metallic", mat.metallicFactor);
        json.field("roughness", mat.roughnessFactor);
        // Written even when 0, as are the flags below when false, so a reader finds the same keys
        // in each material.
        json.field("screen", static_cast<uint32_t>(mat.screen));
        json.field("logo", mat.logo);
        json.field("hollow", mat.hollow);
        json.field("tint", mat.tint);
        json.key("textures");
        json.beginObject(true);
        // Slot names become keys and image indices the values. Unset slots are left out, so a
        // material without textures gets an empty object.
        for (const TextureSlot& slot : textureSlots(mat))
            if (slot.image >= 0) json.field(slot.name, static_cast<uint32_t>(slot.image));
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.key("images");
    json.beginArray();
    // Keeps the order of the model's image list, because the texture values above refer to images
    // by position in it.
    for (const RgbaImage& image : m.images) {
        json.beginObject(true);
        json.field("name", image.name);
        json.field("width", static_cast<uint32_t>(image.width));
        json.field("height", static_cast<uint32_t>(image.height));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    out << text << "\n";
}

// "Cube" .. "Plane" are the procedural shapes 1..8; "logo" is the logo mark.
int shapeKindOf(const std::string& name) {
    // The position decides the result: "torus knot" at index 4 returns 5. The order must therefore
    // match the numbers buildShape takes, with "logo" as 9, which runModel tests for. A new name
    // also needs the loop bound below raised.
    static const char* const kNames[] = {"cube", "sphere", "geodesic", "torus", "torus knot",
                                         "cylinder", "cone", "plane", "logo"};
    std::string lower = name;
    // The cast to unsigned char is required: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 9; ++i)
        if (lower == kNames[i]) return i + 1;
    return 0;
}

}  // namespace

// A non-empty shape wins over the path, which is then not read at all.
int runModel(const ModelOptions& options, std::ostream& out, std::ostream& err) {
    ModelReport report;
    if (!options.shape.empty()) {
        const int kind = shapeKindOf(options.shape);
        if (kind == 0) {
            err << "prismaloom: unknown shape \"" << options.shape
                << "\" (one of: Cube, Sphere, Geodesic, Torus, Torus Knot, Cylinder, Cone, Plane, logo)\n";
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<const BuiltModel> model = kind == 9 ? logoMarkModel() : buildShape(kind);
        // Taken before makeReport runs, so that counting vertices is not part of the build time.
        const double buildMilliseconds = millisecondsSince(start);
        // Passes a copy of the pointer, not a move: arguments may be evaluated in either order,
        // and a move could empty it before sourcePath is read.
        report = makeReport(model->sourcePath, model);
        report.buildMilliseconds = buildMilliseconds;
    } else {
        // The loader thread's two steps, timed apart: read the file, then build it.
        ImportedModel record;
        std::string error;
        const auto loadStart = std::chrono::steady_clock::now();
        // A failed import does not return early. Its error goes into buildModel below, so the
        // failure is reported like any other result.
        const bool loaded = importModelFile(options.path, record, error);
        const double loadMilliseconds = millisecondsSince(loadStart);
        const auto buildStart = std::chrono::steady_clock::now();
        std::shared_ptr<const BuiltModel> model =
            buildModel(std::move(record), options.path, loaded ? std::string() : error);
        const double buildMilliseconds = millisecondsSince(buildStart);
        report = makeReport(options.path, std::move(model));
        report.loadMilliseconds = loadMilliseconds;
        report.buildMilliseconds = buildMilliseconds;
    }

    // The report goes to out even after a failure, while the error line goes to err, so JSON
    // output is not mixed with messages.
    if (options.json)
        printJson(report, out);
    else
        printText(report, out);
    // Tests the model's error and not the import result, so a failure recorded while building also
    // gives exit code 1.
    if (!report.model->error.empty()) {
        err << "prismaloom: could not load " << report.source << ": " << report.model->error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace pl::host
