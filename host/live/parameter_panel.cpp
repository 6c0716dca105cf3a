/*
 * Turns the plug-in's parameter list into ImGui controls and sends each edit back through
 * LiveParameters. The constructor sorts the parameters into sections and finds colour runs once;
 * draw then walks the sections every frame, and drawParameter picks a control by type. A
 * parameter's position in LiveParameters::all() is the key to the sections and to the
 * per-parameter vectors, so that list must keep its size and order while the panel lives. label_
 * and format_ are scratch buffers rewritten for each control, and record appends what was drawn to
 * layout_, which draw compares with the previous frame's.
 */
#include "host/live/parameter_panel.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pl::host {
namespace {

constexpr float kPanelWidth = 400.0f;

// Hue, saturation, brightness and alpha are listed too: outside a colour run each gets a slider of
// its own.
bool isSliderType(FFUInt32 type) {
    return type == FF_TYPE_STANDARD || type == FF_TYPE_XPOS || type == FF_TYPE_YPOS || type == FF_TYPE_RED ||
           type == FF_TYPE_GREEN || type == FF_TYPE_BLUE || type == FF_TYPE_HUE || type == FF_TYPE_SATURATION ||
           type == FF_TYPE_BRIGHTNESS || type == FF_TYPE_ALPHA;
}

// The display text as an ImGui format: '%' doubled, so the plug-in's text is shown as written.
void formatFromText(std::array<char, 512>& format, const char* text) {
    size_t out = 0;
    // Each turn may write two characters, and the terminator needs one more, hence the margin of
    // 3. "50%" becomes "50%%"; text that is too long is cut without splitting a doubled '%'.
    for (const char* c = text; *c != '\0' && out + 3 < format.size(); ++c) {
        if (*c == '%') format[out++] = '%';
        format[out++] = *c;
    }
    format[out] = '\0';
}

// Compares without regard to case, and accepts list entries with or without the dot: "Clip.MOV"
// matches both "mov" and ".mov". An empty list lets every file through.
bool hasExtension(const std::string& file, const std::vector<std::string>& extensions) {
    std::string extension = std::filesystem::path(file).extension().string();
    // The cast to unsigned char matters: tolower is undefined for negative char values, which
    // bytes of non-ASCII names can be.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extensions.empty()) return true;
    for (const std::string& accepted : extensions) {
        std::string dotted = accepted.empty() || accepted[0] == '.' ? accepted : "." + accepted;
        for (char& c : dotted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (dotted == extension) return true;
    }
    return false;
}

}  // namespace

// Keeps a reference to parameters, which must outlive the panel, while the catalogue is read only
// here. The title falls back to "Plug-in" because ImGui does not accept an empty window name.
ParameterPanel::ParameterPanel(LiveParameters& parameters, const PluginCatalogue& catalogue)
    : parameters_(parameters), title_(catalogue.name.empty() ? "Plug-in" : catalogue.name) {
    const std::vector<LiveParameter>& all = parameters.all();
    colourRunLength_.assign(all.size(), 0);
    insideColourRun_.assign(all.size(), false);
    eventHeld_.assign(all.size(), 0);
    editText_.resize(all.size());
    editing_.assign(all.size(), 0);
    for (size_t i = 0; i < all.size(); ++i) {
        // Sections are looked up by name, so parameters of one group share a section even when
        // others stand between them, and sections follow the first appearance of their group.
        const std::string& group = all[i].info.group;
        auto section =
            std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.name == group; });
        if (section == sections_.end()) {
            sections_.push_back(Section{group, {}});
            // push_back may have moved the elements, so the iterator is taken again.
            section = sections_.end() - 1;
        }
        section->members.push_back(i);
        // Hue, saturation, brightness (and alpha) in a row make one colour.
        if (all[i].info.type == FF_TYPE_HUE && i + 2 < all.size() && all[i + 1].info.type == FF_TYPE_SATURATION &&
            all[i + 2].info.type == FF_TYPE_BRIGHTNESS) {
            // Hue at position 4 followed by saturation, brightness and alpha gives
            // colourRunLength_[4] = 4 and marks 5, 6 and 7 as inside the run, so that
            // drawParameter passes over them.
            const bool alpha = i + 3 < all.size() && all[i + 3].info.type == FF_TYPE_ALPHA;
            colourRunLength_[i] = alpha ? 4 : 3;
            for (int k = 1; k < colourRunLength_[i]; ++k) insideColourRun_[i + static_cast<size_t>(k)] = true;
        }
    }
    // Ungrouped parameters first, as hosts show them.
    std::stable_partition(sections_.begin(), sections_.end(), [](const Section& s) { return s.name.empty(); });

    if (!catalogue.thumbnailPixels.empty()) {
        // 0xRRGGBBAA in native order: unpack to bytes R, G, B, A.
        std::vector<uint8_t> bytes(catalogue.thumbnailPixels.size() * 4);
        for (size_t p = 0; p < catalogue.thumbnailPixels.size(); ++p) {
            // Shifting, unlike copying memory, gives the same bytes on any machine: 0x11223344
            // becomes 0x11, 0x22, 0x33, 0x44.
            const uint32_t v = catalogue.thumbnailPixels[p];
            bytes[p * 4 + 0] = static_cast<uint8_t>(v >> 24);
            bytes[p * 4 + 1] = static_cast<uint8_t>(v >> 16);
            bytes[p * 4 + 2] = static_cast<uint8_t>(v >> 8);
            bytes[p * 4 + 3] = static_cast<uint8_t>(v);
        }
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &thumbnail_);
        glBindTexture(GL_TEXTURE_2D, thumbnail_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Reads width times height times 4 bytes, so thumbnailPixels must hold at least width
        // times height values.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(catalogue.thumbnailWidth),
                     static_cast<GLsizei>(catalogue.thumbnailHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        // 4 is GL's initial value, which other uploads may count on.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        thumbnailWidth_ = static_cast<float>(catalogue.thumbnailWidth);
        thumbnailHeight_ = static_cast<float>(catalogue.thumbnailHeight);
    }
}

ParameterPanel::~ParameterPanel() {
    if (thumbnail_ != 0) glDeleteTextures(1, &thumbnail_);
}

// Call it straight after the control, while its item width is still pushed: the rectangle is that
// of ImGui's last item.
void ParameterPanel::record(const char* kind, const char* label, bool withPlace) {
    char line[kLiveLabelCapacity + 96];
    int length;
    if (withPlace) {
        // The control's frame, without the label beside it: where a click lands.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // An item's rectangle can include its label. One from x = 10 to 390 with an item width of
        // 200 is recorded as ending at 210, while a narrower check box keeps its own right edge.
        const float frameRight = std::min(max.x, min.x + ImGui::CalcItemWidth());
        length = std::snprintf(line, sizeof line, "%s\t%s\t%d %d %d %d\n", kind, label, static_cast<int>(min.x),
                               static_cast<int>(min.y), static_cast<int>(frameRight), static_cast<int>(max.y));
    } else {
        length = std::snprintf(line, sizeof line, "%s\t%s\n", kind, label);
    }
    if (length <= 0) return;
    // snprintf returns the length the whole line would have had, so a cut line must be clamped to
    // what the buffer really holds.
    const size_t size = std::min(static_cast<size_t>(length), sizeof line - 1);
    if (layoutLength_ + size + 1 >= layout_.size()) return;  // a full record keeps what fitted
    std::memcpy(layout_.data() + layoutLength_, line, size);
    layoutLength_ += size;
    layout_[layoutLength_] = '\0';
}

// Last frame's text moves to previousLayout_ before recording starts again from an empty string.
void ParameterPanel::draw(float windowHeight, const char* status) {
    previousLayout_.swap(layout_);
    layoutLength_ = 0;
    layout_[0] = '\0';

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, windowHeight), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin(title_.c_str(), nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    if (thumbnail_ != 0) {
        // The longer side becomes 48 pixels: a 96 by 64 thumbnail is drawn at 48 by 32.
        const float scale = 48.0f / std::max(thumbnailWidth_, thumbnailHeight_);
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(thumbnail_)),
                     ImVec2(thumbnailWidth_ * scale, thumbnailHeight_ * scale));
        ImGui::SameLine();
    }
    // Passed as an argument, not as the format, so a '%' in the status is shown as it is.
    ImGui::TextWrapped("%s", status);
    ImGui::Separator();

    // The controls scroll inside this child, while the thumbnail and status stay in view. EndChild
    // is due whatever BeginChild returns.
    ImGui::BeginChild("parameters");
    // A negative width is measured from the right edge: 170 pixels stay free there for the label.
    ImGui::PushItemWidth(-170.0f);
    for (const Section& section : sections_) {
        // Visibility is looked up every frame, so a section comes and goes with its parameters;
        // with none visible even its header is left out.
        bool anyVisible = false;
        for (size_t position : section.members) anyVisible = anyVisible || parameters_.all()[position].visible;
        if (!anyVisible) continue;
        if (!section.name.empty()) {
            const bool open = ImGui::CollapsingHeader(section.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
            record("section", section.name.c_str(), true);
            // A collapsed section records its header but none of its controls.
            if (!open) continue;
        }
        for (size_t position : section.members) drawParameter(position);
    }
    ImGui::PopItemWidth();
    ImGui::EndChild();
    ImGui::End();

    // Places are part of the text, so scrolling counts as a change just as a new label does.
    layoutChanged_ = std::strcmp(layout_.data(), previousLayout_.data()) != 0;
}

// Acts on ImGui's last item, so it must follow the control with no other item between.
void ParameterPanel::resetOnDoubleClick(LiveParameter& parameter) {
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) parameters_.reset(parameter);
}

void ParameterPanel::drawParameter(size_t position) {
    LiveParameter& parameter = parameters_.all()[position];
    // A colour run hangs on its hue: hiding the hue hides the whole control, while the visible
    // flags of the other members are not consulted.
    if (!parameter.visible || insideColourRun_[position]) return;
    if (colourRunLength_[position] != 0) {
        drawColour(position);
        return;
    }
    // "###" keeps the control's identity while its display name changes.
    std::snprintf(label_.data(), label_.size(), "%s###p%u", parameter.displayName.data(), parameter.info.index);
    // The name without the "###" suffix, so that the layout record carries what the user reads.
    const char* shown = parameter.displayName.data();
    const FFUInt32 type = parameter.info.type;
    if (isSliderType(type)) {
        float value = parameter.value;
        // The plug-in's text contains no conversion once escaped, so the slider shows it in place
        // of the number. Without such text the format becomes "%.3f", and 0.5 reads 0.500.
        if (parameter.displayText[0] != '\0')
            formatFromText(format_, parameter.displayText.data());
        else
            std::snprintf(format_.data(), format_.size(), "%%.3f");
        if (ImGui::SliderFloat(label_.data(), &value, parameter.info.min, parameter.info.max, format_.data()))
            parameters_.setNumber(parameter, value);
        record("control", shown, true);
        resetOnDoubleClick(parameter);
    } else if (type == FF_TYPE_INTEGER) {
        // Rounded rather than cut: a float of 2.9999 must show as 3, not 2.
        int value = static_cast<int>(std::lround(parameter.value));
        if (ImGui::SliderInt(label_.data(), &value, static_cast<int>(std::lround(parameter.info.min)),
                             static_cast<int>(std::lround(parameter.info.max))))
            parameters_.setNumber(parameter, static_cast<float>(value));
        record("control", shown, true);
        resetOnDoubleClick(parameter);
    } else if (type == FF_TYPE_BOOLEAN) {
        bool on = parameter.value >= 0.5f;
        if (ImGui::Checkbox(label_.data(), &on)) parameters_.setNumber(parameter, on ? 1.0f : 0.0f);
        record("control", shown, true);
    } else if (type == FF_TYPE_EVENT) {
        ImGui::Button(label_.data());
        record("control", shown, true);
        const bool held = ImGui::IsItemActive();
        // Sends on the edges only: a button held for 30 frames gives one 1 at the press and one 0
        // at the release.
        if (held != (eventHeld_[position] != 0)) {
            eventHeld_[position] = held ? 1 : 0;
            parameters_.setNumber(parameter, held ? 1.0f : 0.0f);
        }
    } else if (type == FF_TYPE_OPTION) {
        drawOption(parameter, shown);
    } else if (isTextType(type)) {
        drawTextField(parameter, shown);
    } else if (type == FF_TYPE_BUFFER) {
        std::array<float, 256> values{};
        // The cap matches the size of values: of 1024 elements the first 256 are drawn. The bars
        // are scaled from 0 to 1 and cannot be edited.
        const FFUInt32 count = std::min<FFUInt32>(parameters_.instance().elementCount(parameter.info.index), 256);
        for (FFUInt32 e = 0; e < count; ++e) values[e] = parameters_.instance().elementValue(parameter.info.index, e);
        ImGui::PlotHistogram(label_.data(), values.data(), static_cast<int>(count), 0, nullptr, 0.0f, 1.0f,
                             ImVec2(0.0f, 40.0f));
        record("control", shown, true);
    }
}

void ParameterPanel::drawColour(size_t huePosition) {
    std::vector<LiveParameter>& all = parameters_.all();
    const int length = colourRunLength_[huePosition];
    // Without an alpha member the fourth value is a filler; ColorEdit3 edits just the first three.
    float hsva[4] = {all[huePosition].value, all[huePosition + 1].value, all[huePosition + 2].value,
                     length == 4 ? all[huePosition + 3].value : 1.0f};
    LiveParameter& hue = all[huePosition];
    std::snprintf(label_.data(), label_.size(), "%s###p%u", hue.displayName.data(), hue.info.index);
    // With HSV as both input and display, the values pass through without a trip to RGB, which
    // would lose the hue of a grey.
    const ImGuiColorEditFlags flags = ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV |
                                      ImGuiColorEditFlags_Float | ImGuiColorEditFlags_AlphaBar;
    const bool changed = length == 4 ? ImGui::ColorEdit4(label_.data(), hsva, flags)
                                     : ImGui::ColorEdit3(label_.data(), hsva, flags);
    record("control", hue.displayName.data(), true);
    if (changed)
        for (int k = 0; k < length; ++k) {
            LiveParameter& member = all[huePosition + static_cast<size_t>(k)];
            // Sends just the members that moved: dragging the hue alone makes one call, not three
            // or four.
            if (member.value != hsva[k]) parameters_.setNumber(member, hsva[k]);
        }
    // The run is a single control, so a double-click resets all its members together.
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        for (int k = 0; k < length; ++k) parameters_.reset(all[huePosition + static_cast<size_t>(k)]);
}

void ParameterPanel::drawOption(LiveParameter& parameter, const char* shown) {
    // A negative position means that no element matches the value; the preview is then blank and
    // no entry is marked.
    const int current = parameters_.optionPosition(parameter);
    const char* preview = current >= 0 ? parameter.elements[static_cast<size_t>(current)].label.c_str() : "";
    if (ImGui::BeginCombo(label_.data(), preview, ImGuiComboFlags_HeightLarge)) {
        for (size_t e = 0; e < parameter.elements.size(); ++e) {
            // separators holds the positions of elements that get a line above them. Position 0 is
            // skipped, as a line above the first entry would divide nothing.
            if (std::find(parameter.info.separators.begin(), parameter.info.separators.end(), e) !=
                    parameter.info.separators.end() &&
                e != 0)
                ImGui::Separator();
            // The position serves as ID, so two elements with the same label remain separate
            // entries.
            ImGui::PushID(static_cast<int>(e));
            if (ImGui::Selectable(parameter.elements[e].label.c_str(), static_cast<int>(e) == current))
                parameters_.setOption(parameter, static_cast<int>(e));
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    record("control", shown, true);
    resetOnDoubleClick(parameter);
}

void ParameterPanel::drawTextField(LiveParameter& parameter, const char* shown) {
    // Works only for a reference into LiveParameters::all(), not for a copy: the position comes
    // from the distance to the first element.
    const size_t position = static_cast<size_t>(&parameter - parameters_.all().data());
    std::array<char, kLiveTextCapacity>& edit = editText_[position];
    // While the field has the keyboard it keeps what is typed; otherwise it shows the plug-in's value.
    if (editing_[position] == 0) edit = parameter.text;
    const bool isFile = parameter.info.type == FF_TYPE_FILE;
    // Leaves 30 pixels more than the other controls do, for the picker's button after the label.
    if (isFile) ImGui::PushItemWidth(-200.0f);
    // Returns true on Enter alone. Leaving the field any other way sends nothing, and the next
    // frame puts the plug-in's text back over what was typed.
    const bool entered =
        ImGui::InputText(label_.data(), edit.data(), edit.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    editing_[position] = ImGui::IsItemActive() ? 1 : 0;
    // Comes before PopItemWidth because record asks for the current item width, which must be this
    // field's.
    record("control", shown, true);
    if (isFile) ImGui::PopItemWidth();
    if (entered) {
        parameters_.setText(parameter, edit.data());
        // Lets the next frame show the text as the plug-in now reports it, even if that differs
        // from what was typed.
        editing_[position] = 0;
    }
    if (isFile) drawFilePicker(parameter);
}

// One folder and one list serve all file parameters; the button sets both afresh for the parameter
// it belongs to.
void ParameterPanel::drawFilePicker(LiveParameter& parameter) {
    namespace fs = std::filesystem;
    ImGui::SameLine();
    // The popup's ID depends on this scope, so OpenPopup and BeginPopup must both stay inside it;
    // otherwise "files" would be the same popup for every file parameter.
    ImGui::PushID(static_cast<int>(parameter.info.index));
    if (ImGui::SmallButton("...")) {
        std::error_code error;
        // "/media/clip.mov" starts in "/media", and a parameter without text in the working
        // directory. A bare "clip.mov" has no parent, and a failed current_path gives an empty
        // path; both start in ".".
        const fs::path start =
            parameter.text[0] != '\0' ? fs::path(parameter.text.data()).parent_path() : fs::current_path(error);
        pickerFolder_ = start.empty() ? "." : start.string();
        pickerEntries_.clear();
        ImGui::OpenPopup("files");
    }
    if (ImGui::BeginPopup("files")) {
        // An empty list means that the folder has not been read yet. As "../" goes in first, even
        // an unreadable folder leaves one entry and is not read again each frame.
        if (pickerEntries_.empty()) {
            // Filled once per folder: a user action, not a frame cost.
            // The error_code forms throughout: a folder that cannot be read shows only "../".
            std::error_code error, entryError;
            pickerEntries_.push_back("../");
            for (fs::directory_iterator it(pickerFolder_, error); !error && it != fs::directory_iterator();
                 it.increment(error)) {
                const fs::directory_entry& entry = *it;
                const std::string name = entry.path().filename().string();
                if (name.empty() || name[0] == '.') continue;
                // When the type cannot be found out, is_directory gives false and the entry is
                // treated as a file.
                if (entry.is_directory(entryError))
                    pickerEntries_.push_back(name + "/");
                else if (hasExtension(name, parameter.info.extensions))
                    pickerEntries_.push_back(name);
            }
            // Starts at the second entry to keep "../" on top. Folders and files are sorted
            // together.
            std::sort(pickerEntries_.begin() + 1, pickerEntries_.end());
        }
        ImGui::TextUnformatted(pickerFolder_.c_str());
        ImGui::Separator();
        // The choice is kept as a copy and handled after the loop, because changing folder clears
        // the very list being walked.
        std::string chosen;
        // The popup must stay open while the user moves through folders; choosing a file closes it
        // explicitly below.
        for (const std::string& entry : pickerEntries_)
            if (ImGui::Selectable(entry.c_str(), false, ImGuiSelectableFlags_DontClosePopups)) chosen = entry;
        if (!chosen.empty()) {
            const fs::path path = fs::path(pickerFolder_) / chosen;
            std::error_code error;
            // The trailing slash tells folders from files: "../" chosen in "/media/clips" leads to
            // "/media", and the cleared list is read anew on the next frame.
            if (chosen.back() == '/') {
                // "../" out of a folder without search permission cannot be resolved: kept as written.
                const fs::path folder = fs::weakly_canonical(path, error);
                pickerFolder_ = error ? path.lexically_normal().string() : folder.string();
                pickerEntries_.clear();
            } else {
                // An absolute path keeps its meaning if the working directory differs later; if it
                // cannot be formed, the path goes out as built.
                const fs::path absolute = fs::absolute(path, error);
                parameters_.setText(parameter, (error ? path : absolute).string().c_str());
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

}  // namespace pl::host
