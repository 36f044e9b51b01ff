#include "app/missing_marks.h"

#include "app/component_model.h"

#include <QCoreApplication>

#include <mutex>
#include <thread>

namespace tarnwick {

// One look on its thread. What it finds waits here until the window's thread takes it,
// one queued call for all that came meanwhile; deleting it stops the thread, and the
// queued call goes with it, so nothing it found reaches a later tree.
class MissingMarks::Looking : public QObject {
    Q_OBJECT

public:
    Looking(const ComponentTree& tree, MissingMarks& marks) : marks_(marks)
    {
        // The main window's closing ends the program; the look stops with it.
        if (QCoreApplication::instance() != nullptr)
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { stop_.store(true); });
        thread_ = std::thread([this, &tree, hook = marks.hookForTests_] {
            if (hook)
                hook(stop_);
            FindMissingSources(
                tree,
                [&](std::vector<MissingSource>& batch) {
                    if (hook)
                        hook(stop_);
                    HandOver(batch, false);
                },
                {&stop_});
            std::vector<MissingSource> none;
            HandOver(none, true);
        });
    }

    ~Looking() override
    {
        stop_.store(true);
        thread_.join();
    }

private:
    // On the looking thread.
    void HandOver(std::vector<MissingSource>& batch, bool last)
    {
        std::lock_guard lock(mutex_);
        if (stop_.load())
            return;
        if (found_.empty())
            found_.swap(batch);
        else
            found_.insert(found_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        finished_ = last;
        if (!posted_) {
            posted_ = true;
            // By name, not with a functor, as RunInBackground says why.
            QMetaObject::invokeMethod(this, "Take", Qt::QueuedConnection);
        }
    }

    // On the window's thread.
    Q_INVOKABLE void Take()
    {
        std::vector<MissingSource> found;
        bool finished = false;
        {
            std::lock_guard lock(mutex_);
            found.swap(found_);
            finished = finished_;
            posted_ = false;
        }
        marks_.Show(found, finished);
    }

    MissingMarks& marks_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_; // for the members below
    std::vector<MissingSource> found_;
    bool finished_ = false;
    bool posted_ = false;
    std::thread thread_;
};

MissingMarks::MissingMarks(ComponentTreeModel& model, QObject* parent) : QObject(parent), model_(model)
{
    model_.SetSourceMarks(&marks_);
}

MissingMarks::~MissingMarks()
{
    Forget();
    model_.SetSourceMarks(nullptr);
}

void MissingMarks::Forget()
{
    looking_.reset();
    marks_.Clear();
    pending_.Clear();
    tree_ = nullptr;
    done_ = false;
    found_ = {};
}

void MissingMarks::Look(const ComponentTree& tree)
{
    Forget();
    tree_ = &tree;
    Start(true);
}

void MissingMarks::LookAgain()
{
    if (tree_ != nullptr)
        Start(false);
}

void MissingMarks::LookAgainIfIdle()
{
    if (done_)
        LookAgain();
}

void MissingMarks::Start(bool progressive)
{
    looking_.reset();
    pending_.Clear();
    counting_ = {};
    done_ = false;
    progressive_ = progressive;
    looking_ = std::make_unique<Looking>(*tree_, *this);
}

namespace {

std::string LabelOf(const MissingSource& source)
{
    return (source.action == PlannedAction::Missing ? "missing: " : "cannot be read: ") + source.reason;
}

} // namespace

void MissingMarks::Show(std::vector<MissingSource>& found, bool last)
{
    SourceMarks& marks = progressive_ ? marks_ : pending_;
    std::vector<NodeId> nodes;
    nodes.reserve(progressive_ ? found.size() : 0);
    for (const MissingSource& source : found) {
        marks.Mark(*tree_, source.node, LabelOf(source));
        if (source.firstOfFile)
            ++(source.action == PlannedAction::Missing ? counting_.missing : counting_.unreadable);
        if (progressive_)
            nodes.push_back(source.node);
    }
    if (progressive_)
        model_.MarksWritten(nodes);
    if (!last)
        return;
    if (!progressive_) {
        const bool changed = !(pending_ == marks_);
        std::swap(marks_, pending_);
        pending_.Clear();
        if (changed)
            model_.AllMarksWritten();
    }
    found_ = counting_;
    done_ = true;
    emit Finished();
}

} // namespace tarnwick

#include "missing_marks.moc"
