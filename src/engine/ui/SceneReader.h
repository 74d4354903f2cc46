#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/SceneDocument.h"

namespace engine {

class Node;

// SceneReader loads scene files (docs/scene-format.md) into node trees of widgets, sprites and
// plain nodes.
//
// A file that cannot be read or parsed gives null. Inside the tree, a node with a bad field is
// left out with its subtree and every problem is kept as "file:line: node/path: message" (and
// printed on stderr by createNodeWithFile); the rest of the tree loads. Pictures that cannot be
// found leave their node without a picture. Items of list views and pages of page views are
// the children of those nodes in the file. Main thread only.
class SceneReader {
public:
    // Loads a resource (found through FileUtils); the returned root is autoreleased.
    Node* load(const std::string& file);
    // Loads from text; fileName is used in messages.
    Node* loadFromText(std::string_view text, const std::string& fileName);
    // Problems of the last load.
    const std::vector<SceneError>& getErrors() const { return _errors; }

    // load() on a fresh reader, printing the problems on stderr.
    static Node* createNodeWithFile(const std::string& file);
    // Builds the node of a validated description (and its children); autoreleased.
    static Node* buildNode(const SceneNodeDesc& desc);
    // The node at a '/'-separated path of child names below root, or null.
    static Node* findNodeByPath(Node* root, std::string_view path);

private:
    std::vector<SceneError> _errors;
};

}  // namespace engine
