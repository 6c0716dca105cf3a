// Nodes, the scene walk and skins of a glTF document (declared in
// gltf_model_steps.h).
#include "import/gltf_accessor.h"
#include "import/gltf_model_steps.h"

#include <algorithm>

namespace pl::gltf {

// Nodes are appended in document order, so parent and skin indices stay valid as long as
// model.nodes starts empty. Parts the file leaves out keep the defaults of ImportedNode.
void readNodes(const Document& doc, ImportedModel& model) {
    model.nodes.reserve(doc.nodes.size());
    for (const Node& source : doc.nodes) {
        ImportedNode node;
        node.name = source.name;
        node.parent = source.parent;
        node.skin = source.skin;
        if (source.hasMatrix) {
            node.hasMatrix = true;
            std::copy(source.matrix, source.matrix + 16, node.matrix);
        }
        if (source.hasTranslation) std::copy(source.translation, source.translation + 3, node.translation);
        if (source.hasRotation) std::copy(source.rotation, source.rotation + 4, node.rotation);
        if (source.hasScale) std::copy(source.scale, source.scale + 3, node.scale);
        model.nodes.push_back(std::move(node));
    }
}

int32_t traversedScene(const Document& doc) {
    if (doc.scene >= 0) return doc.scene;
    return doc.scenes.empty() ? -1 : 0;
}

// Node and scene indices are used unchecked, so the document must already be validated.
std::vector<uint8_t> visitedNodes(const Document& doc) {
    const int32_t scene = traversedScene(doc);
    if (scene < 0) return std::vector<uint8_t>(doc.nodes.size(), 1);
    std::vector<uint8_t> visited(doc.nodes.size(), 0);
    std::vector<int32_t> stack;
    for (int32_t root : doc.scenes[static_cast<size_t>(scene)].nodes) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int32_t node = stack.back();
            stack.pop_back();
            // A node can be on the stack twice. With 0 -> [1, 2] and 1 -> [2], node 2 is pushed by
            // both parents before it is popped, and the second pop ends here.
            if (visited[static_cast<size_t>(node)]) continue;
            visited[static_cast<size_t>(node)] = 1;
            const std::vector<int32_t>& children = doc.nodes[static_cast<size_t>(node)].children;
            // Pushed in reverse so that the first child is popped first.
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                if (!visited[static_cast<size_t>(*child)]) stack.push_back(*child);
            }
        }
    }
    return visited;
}

void readSkins(const Document& doc, ImportedModel& model) {
    model.skins.reserve(doc.skins.size());
    // Shared by all skins to save allocations, so readAccessorFloats has to replace its contents
    // and not append.
    std::vector<float> matrices;
    for (const Skin& source : doc.skins) {
        ImportedSkin skin;
        skin.joints = source.joints;
        skin.inverseBindMatrices.assign(skin.joints.size(), Matrix4{});
        if (source.inverseBindMatrices >= 0) {
            readAccessorFloats(doc, doc.accessors[static_cast<size_t>(source.inverseBindMatrices)], 16, matrices);
            // Only whole matrices for existing joints are copied: 3 joints and 40 floats give
            // min(3, 40 / 16) = 2, and the third joint keeps the matrix assigned above.
            const size_t whole = std::min(skin.joints.size(), matrices.size() / 16);
            for (size_t j = 0; j < whole; ++j) {
                std::copy_n(matrices.data() + 16 * j, 16, skin.inverseBindMatrices[j].m);
            }
        }
        model.skins.push_back(std::move(skin));
    }
}

}  // namespace pl::gltf
