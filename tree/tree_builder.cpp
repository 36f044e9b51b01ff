/*
 * Turns linked component records into a ComponentTree. BuildTree adds the project node and passes
 * each top component to AddCIFNode, which walks the parts depth first. AddComponent writes one
 * component's node and file nodes and pushes a frame if it has parts; the loop then feeds those
 * parts back to it one by one. Texts and folders come from Prepare, which keeps them per
 * component, since one component may be shown in many places.
 */
#include "tree/tree_builder.h"

#include "reader/ascii_text.h"
#include "reader/error.h"
#include "reader/paths.h"
#include "reader/project_loader.h"
#include "reader/tokens.h"

#include <vector>

namespace tarnwick {

namespace {

// Keeps references to the constructor's arguments, so they must outlive the builder. CIFFiles must
// also keep its size, as onPath_, cycleLogged_ and prepared_ are sized from it once and share its
// indexes.
class TreeBuilder {
public:
    TreeBuilder(const tCIFFiles& CIFFiles, const std::string& projectFolder, const LogSink& log,
                const TreeLimits& limits, const CycleSink& onCycle)
        : CIFFiles_(CIFFiles), projectFolder_(projectFolder), log_(log), limits_(limits), onCycle_(onCycle),
          onPath_(CIFFiles.size(), false), cycleLogged_(CIFFiles.size(), false), prepared_(CIFFiles.size())
    {}

    // The subtree of CIFFiles[index] below parent, parts followed on an explicit stack: the project decides the depth.
    void AddCIFNode(size_t index, NodeId parent)
    {
        AddComponent(index, parent);
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            const std::vector<tParts>& parts = CIFFiles_[frame.component].Parts;
            if (frame.nextPart < parts.size()) {
                // A part that names no component is left out; the open has said so.
                const int32_t partIndex = parts[frame.nextPart++].Index;
                // AddComponent may push to stack_ and so move the frames. The frame reference must
                // not be used after this call, which is why nextPart is advanced before it and the
                // loop then fetches the top again.
                if (partIndex >= 0 && static_cast<size_t>(partIndex) < CIFFiles_.size())
                    AddComponent(static_cast<size_t>(partIndex), frame.node);
                continue;
            }
            // Clearing the mark on the way out lets the same component be expanded again
            // elsewhere, for example as a part of two siblings. Only a meeting on one path counts
            // as a cycle.
            onPath_[frame.component] = false;
            stack_.pop_back();
        }
    }

    ComponentTree tree;

private:
    // What a component's nodes need, worked out once however often the component is shown.
    struct Prepared {
        bool ready = false;
        std::string text;
        uint32_t folder = 0;
        std::string name;
        uint32_t filesFolder = 0;
        // The file texts, quotes removed, one after the other.
        std::string fileTexts;
        // Where each text ends in fileTexts: a.cpp and b.h are stored as a.cppb.h with the ends 5
        // and 8.
        std::vector<uint32_t> fileTextEnds;
    };

    // The returned reference stays good during the build because prepared_ is never resized.
    const Prepared& Prepare(size_t index)
    {
        Prepared& prepared = prepared_[index];
        if (prepared.ready)
            return prepared;
        const tCIFfile& component = CIFFiles_[index];
        prepared.text = StripQuotes(component.RefName);
        prepared.folder = tree.InternFolder(ExtractFilePath(component.FileName));
        prepared.name = ExtractFileName(component.FileName);
        prepared.filesFolder = tree.InternFolder(projectFolder_ + ToPathText(StripQuotes(component.LocalRoot)));
        for (const tFiles& file : component.Files) {
            prepared.fileTexts += StripQuotes(file.FileName);
            prepared.fileTextEnds.push_back(static_cast<uint32_t>(prepared.fileTexts.size()));
        }
        prepared.ready = true;
        return prepared;
    }

    struct Frame {
        size_t component;
        NodeId node;
        size_t nextPart;
    };

    NodeId Add(NodeId parent, std::string_view text)
    {
        // Tested before adding, so a tree of exactly maxNodes nodes still passes. The project node
        // is added by BuildTree without this test.
        if (tree.Count() >= limits_.maxNodes)
            throw Error("The project is too large to show: its tree would have more than " +
                        std::to_string(limits_.maxNodes) + " nodes.");
        return tree.AddChild(parent, text);
    }

    // The component's node and file nodes; its parts are left to the caller's stack.
    void AddComponent(size_t index, NodeId parent)
    {
        const tCIFfile& component = CIFFiles_[index];
        const Prepared& prepared = Prepare(index);
        const NodeId node = Add(parent, prepared.text);
        tree.SetPayload(node, prepared.folder, prepared.name);

        // The node itself is already added. If A has part B and B has part A, the tree shows A, B,
        // A, and the last A has no files or parts below it.
        if (onPath_[index]) {
            // Its contents are already being shown above this place; showing them again here would never end.
            if (!cycleLogged_[index]) {
                cycleLogged_[index] = true;
                log_("Not expanded again: " + prepared.text + " contains itself through its parts (" +
                     component.FileName + ")");
                if (onCycle_)
                    onCycle_(index);
            }
            return;
        }

        // An upper bound, since parts that name no component add no node.
        tree.ReserveChildren(node, component.Files.size() + component.Parts.size());
        const std::string_view texts = prepared.fileTexts;
        uint32_t start = 0;
        for (const uint32_t end : prepared.fileTextEnds) {
            const std::string_view text = texts.substr(start, end - start);
            const NodeId fileNode = Add(node, text);
            if (text.find('\\') == std::string_view::npos)
                tree.SetPayload(fileNode, prepared.filesFolder, text);
            else
                tree.SetPayload(fileNode, prepared.filesFolder, ToPathText(text));
            start = end;
        }
        // A component without parts cannot lead back to itself, so it needs neither mark nor
        // frame. The mark set here is cleared when AddCIFNode pops the frame.
        if (!component.Parts.empty()) {
            onPath_[index] = true;
            stack_.push_back({index, node, 0});
        }
    }

    const tCIFFiles& CIFFiles_;
    const std::string& projectFolder_;
    const LogSink& log_;
    const TreeLimits& limits_;
    const CycleSink& onCycle_;
    std::vector<bool> onPath_;
    // Unlike onPath_, never cleared, so a component met in several cycles is reported once per
    // build.
    std::vector<bool> cycleLogged_;
    std::vector<Prepared> prepared_;
    std::vector<Frame> stack_;
};

} // namespace

ComponentTree BuildTree(const tCIFFiles& CIFFiles, const std::string& projectPath, const LogSink& log,
                        const TreeLimits& limits, const CycleSink& onCycle)
{
    const std::string projectFolder = ExtractFilePath(projectPath);
    const std::string projectName = ExtractFileName(projectPath);
    TreeBuilder builder(CIFFiles, projectFolder, log, limits, onCycle);
    ComponentTree& tree = builder.tree;

    const NodeId projectNode = tree.AddChild(kNoNode, projectName);
    tree.SetPayload(projectNode, projectFolder, projectName);
    // The category is compared in upper case, so its spelling in the project may vary. A
    // MODULEPART component appears only where another component's parts lead to it.
    for (size_t i = 0; i < CIFFiles.size(); ++i)
        if (UpperCase(CIFFiles[i].Category) != "MODULEPART")
            builder.AddCIFNode(i, projectNode);
    tree.SetExpanded(projectNode, true);
    // A member is not moved on return by itself; without std::move this would ask for a copy of
    // the whole tree.
    return std::move(builder.tree);
}

ComponentTree OpenProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log,
                          const TreeLimits& limits)
{
    // Must come first, as BuildTree reads the records and part indexes. No CycleSink is passed, so
    // cycles are only logged here.
    LoadProject(projectPath, CIFFiles, log);
    return BuildTree(CIFFiles, projectPath, log, limits);
}

} // namespace tarnwick
