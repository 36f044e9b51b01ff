#pragma once

#include "copy/missing_sources.h"
#include "tree/component_tree.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace tarnwick {

class ComponentTreeModel;

// The tree's marks of nodes whose file is missing or cannot be read. After an open, a
// thread of its own looks for every node's file as a copy would, and the window's thread
// marks the nodes a batch at a time as the look goes: the open does not wait for it. A
// look again keeps the marks on show until it ends, then shows its own in their place, so
// that files gone or come back since are told without the marks blinking away meanwhile.
// The marks change neither the check states nor anything else of the tree.
class MissingMarks : public QObject {
    Q_OBJECT

public:
    // What the look found, by file: a file that several nodes name counts once.
    struct Found {
        size_t missing = 0;
        size_t unreadable = 0;
        friend bool operator==(const Found&, const Found&) = default;
    };

    // Marks for model, which is shown the marks kept here; model must outlive it.
    explicit MissingMarks(ComponentTreeModel& model, QObject* parent = nullptr);
    ~MissingMarks() override;

    // Before the tree changes or goes: stops a look under way, dropping whatever it found
    // and had not shown yet, and forgets the marks. The model's reset that follows
    // repaints them away.
    void Forget();
    // Once tree is shown: starts the look. tree keeps its shape until Forget.
    void Look(const ComponentTree& tree);
    // Looks again at the tree of the last Look, stopping a look again under way: files may
    // have gone or come back since. Nothing without a tree.
    void LookAgain();
    // LookAgain, unless a look is under way.
    void LookAgainIfIdle();
    // Whether the look started last has marked all it found.
    bool Done() const { return done_; }
    const SourceMarks& Marks() const { return marks_; }
    // What the look that ended last found.
    Found FilesFound() const { return found_; }

    // For tests: called on the looking thread as the look starts and before each batch is
    // handed over, with the flag that tells it the look is being stopped.
    void SetHookForTests(std::function<void(const std::atomic<bool>& stop)> hook) { hookForTests_ = std::move(hook); }

signals:
    // The look started last has ended and all it found is marked.
    void Finished();

private:
    class Looking;

    void Start(bool progressive);
    void Show(std::vector<MissingSource>& found, bool last);

    ComponentTreeModel& model_;
    const ComponentTree* tree_ = nullptr;
    SourceMarks marks_;
    // A look again marks here, and what it marked takes the place of marks_ as it ends.
    SourceMarks pending_;
    bool progressive_ = false;
    Found found_;
    Found counting_;
    std::unique_ptr<Looking> looking_;
    bool done_ = false;
    std::function<void(const std::atomic<bool>&)> hookForTests_;
};

} // namespace tarnwick
