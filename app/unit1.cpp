#include "app/unit1.h"

#include "app/background_copy.h"
#include "app/background_dry_run.h"
#include "app/background_run.h"
#include "app/check_delegate.h"
#include "app/copy_outcome_dialog.h"
#include "app/core_text.h"
#include "app/dialogs.h"
#include "app/find_bar.h"
#include "app/focus_frame.h"
#include "app/form_keys.h"
#include "app/form_layout.h"
#include "app/log_file.h"
#include "app/missing_marks.h"
#include "app/pixel_layout.h"
#include "app/program_resources.h"
#include "app/project_drop.h"
#include "app/tree_menu.h"
#include "copy/copy_checked.h"
#include "copy/copy_steps.h"
#include "reader/error.h"
#include "tarnwick_version.h"
#include "tree/check_propagation.h"
#include "tree/selection_file.h"
#include "tree/tree_builder.h"
#include "ui_unit1.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <exception>

namespace tarnwick {

TForm1::TForm1(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TForm1>()), dialogs_(dialogs)
{
    ui_->setupUi(this);
    freshCaption_ = windowTitle();
    PressButtonsOnEnter(*this);
    new ProjectDrop(*this, [this](const QString& path) { OpenProjectFile(path); });
    setFont(LayoutFont(QStringLiteral("Tahoma")));
    setWindowIcon(ProgramIconSet());
    AppendLog("Log"); // the pane's first line, as the form was drawn
    new FocusFrame(*ui_->TreeView1);
    new FocusFrame(*ui_->Memo1);
    ui_->Memo1->SetSaveLog([this] { SaveLog(); });
    KeepReadableWhileBusy(*ui_->Memo1);
    new FormLayout(*this, *ui_->TreeView1, *ui_->GroupBox2, *ui_->Memo1);

    model_ = new ComponentTreeModel(this);
    ui_->TreeView1->setModel(model_);
    missingMarks_ = std::make_unique<MissingMarks>(*model_);
    new FindBar(*this, *ui_->TreeView1, *model_, [this]() -> const ComponentTree& { return tree_; });
    auto* checks = new CheckDelegate(ui_->TreeView1);
    ui_->TreeView1->setItemDelegate(checks);

    new TreeMenu(*ui_->TreeView1, {[this](const QModelIndex& index, bool checked) { SetBranchChecked(index, checked); },
                                   [this] { SaveSelection(); }, [this] { LoadSelection(); },
                                   [this] { PreviewCopyClick(); }, [this] { CopyToArchiveClick(); },
                                   [this](bool forward) { GoToMissing(forward); }, [this] { UndoLoadSelection(); }});
    connect(missingMarks_.get(), &MissingMarks::Finished, this, &TForm1::LogFilesFound);

    connect(checks, &CheckDelegate::CheckBoxClicked, this, &TForm1::TreeView1Click);
    connect(checks, &CheckDelegate::CheckBoxKeyPressed, this, &TForm1::TreeView1KeyPress);
    connect(ui_->TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TreeView1Change(current); });
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

    FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

template <class Body>
void TForm1::RunHandler(Body&& body)
{
    // Qt cannot carry an exception through its event loop; this is where an action that
    // failed outside the program ends, with its reason shown to the user.
    try {
        body();
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, FromCore(error.what()));
    }
}

void TForm1::AppendLog(std::string_view line) { ui_->Memo1->AppendLine(line); }

QString TForm1::LogText() const { return ui_->Memo1->Text(); }

void TForm1::Button1Click()
{
    RunHandler([this] {
        const std::optional<QString> chosen = dialogs_.ChooseProjectFile(this);
        if (chosen)
            OpenChosenProject(*chosen);
    });
}

void TForm1::OpenProjectFile(const QString& path)
{
    RunHandler([&] { OpenChosenProject(path); });
}

void TForm1::OpenChosenProject(const QString& path)
{
    ComponentTree opened = OpenProject(ToCore(path), CIFFiles, [this](std::string_view line) { AppendLog(line); });

    missingMarks_->Forget();
    loggedFound_.reset();
    selectionBeforeLoad_.reset();
    model_->BeginTreeChange();
    tree_ = std::move(opened);
    model_->EndTreeChange(&tree_);
    // The tree has no selection now; a caption naming a node of the old one would be
    // taken for a path of the new project.
    setWindowTitle(freshCaption_);

    QTreeView* view = ui_->TreeView1;
    for (size_t row = 0; row < tree_.ChildCount(kNoNode); ++row) {
        const NodeId node = tree_.Child(kNoNode, row);
        if (tree_.Expanded(node))
            view->expand(model_->IndexOf(node));
    }
    missingMarks_->Look(tree_);
}

void TForm1::LogFilesFound()
{
    // Not among a copy's lines: after them.
    if (copying_)
        return;
    const MissingMarks::Found found = missingMarks_->FilesFound();
    if (loggedFound_ == found)
        return;
    loggedFound_ = found;
    std::string line = std::to_string(found.missing) + (found.missing == 1 ? " source missing" : " sources missing");
    if (found.unreadable > 0)
        line += ", " + std::to_string(found.unreadable) + " cannot be read";
    AppendLog(line);
}

void TForm1::GoToMissing(bool forward)
{
    const NodeId next =
        NextMarked(tree_, missingMarks_->Marks(), model_->Node(ui_->TreeView1->currentIndex()), forward);
    if (next == kNoNode)
        return;
    const QModelIndex index = model_->IndexOf(next);
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        ui_->TreeView1->expand(above);
    ui_->TreeView1->setCurrentIndex(index);
    ui_->TreeView1->scrollTo(index);
}

void TForm1::changeEvent(QEvent* event)
{
    // Files may have gone or come back while the user was elsewhere.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        missingMarks_->LookAgainIfIdle();
    QWidget::changeEvent(event);
}

void TForm1::TreeView1Change(const QModelIndex& current)
{
    const NodeId node = model_->Node(current);
    if (node == kNoNode || !tree_.HasPayload(node))
        return;
    setWindowTitle(FromCore(tree_.Path(node)));
}

void TForm1::FormCreate() { model_->SetCheckBoxes(true); }

void TForm1::TreeView1Click(const QModelIndex& index)
{
    RunHandler([&] {
        const NodeId node = model_->Node(index);
        if (node != kNoNode)
            model_->ChecksWritten(MouseFlip(tree_, node));
    });
}

void TForm1::TreeView1KeyPress(const QModelIndex& index)
{
    RunHandler([&] {
        const NodeId node = model_->Node(index);
        if (node != kNoNode)
            model_->ChecksWritten(KeyboardFlip(tree_, node));
    });
}

void TForm1::SetBranchChecked(const QModelIndex& index, bool checked)
{
    RunHandler([&] {
        const NodeId node = model_->Node(index);
        if (node != kNoNode)
            model_->ChecksWritten(SetBranch(tree_, node, checked));
    });
}

void TForm1::SaveSelection()
{
    RunHandler([this] {
        if (const std::optional<QString> file = dialogs_.ChooseSelectionFile(this, true))
            WriteSelectionFile(tree_, ToCore(*file));
    });
}

void TForm1::LoadSelection()
{
    RunHandler([this] {
        const std::optional<QString> file = dialogs_.ChooseSelectionFile(this, false);
        if (!file)
            return;
        // A named pipe nobody writes to would hold the window for ever; the command line
        // reads pipes, where a script feeds it.
        if (!QFileInfo(*file).isFile())
            throw Error("cannot read " + ToCore(*file));
        const SavedSelection saved = ReadSelectionFile(ToCore(*file));
        // A file saved from another project would mostly match nothing, and the selection
        // it replaces may be the work of an hour.
        const std::string savedFor = SelectionTopText(saved);
        const NodeId top = tree_.GetFirstNode();
        const bool otherProject = top != kNoNode && !savedFor.empty() && savedFor != tree_.Text(top);
        if (otherProject &&
            !dialogs_.Confirm(this, FromCore(ToCore(*file) + " was saved for the project " + savedFor + ", not for " +
                                             std::string(tree_.Text(top)) + ".") +
                                        QStringLiteral("\n\nReplace the current selection with it? Ctrl+Z "
                                                       "brings the current one back.")))
            return;
        selectionBeforeLoad_ = CurrentSelection(tree_);
        const AppliedSelection applied = ApplySelection(tree_, saved);
        model_->ChecksWritten(applied.changed);
        if (!applied.unmatched.empty()) {
            // A name may be a megabyte long; a message box shows the start of it. A line
            // that names its node from the line before is told by its number too, as it
            // says little on its own. A warning, not an error: the rest was applied.
            constexpr size_t kShown = 200;
            const std::string& first = applied.unmatched.front();
            const size_t count = applied.unmatched.size();
            dialogs_.ShowWarning(
                this,
                FromCore(std::to_string(count) + (count == 1 ? " name" : " names") + " in " + ToCore(*file) +
                         " matched no node, the first: " + first.substr(0, kShown) +
                         (first.size() > kShown ? "..." : "") +
                         (saved.relative ? " (line " + std::to_string(applied.unmatchedLines.front()) + ")" : "") +
                         (otherProject ? ". The file was saved for another project, " + savedFor + "." : "")));
        }
    });
}

void TForm1::UndoLoadSelection()
{
    RunHandler([this] {
        if (!selectionBeforeLoad_)
            return;
        const AppliedSelection applied = ApplySelection(tree_, *selectionBeforeLoad_);
        selectionBeforeLoad_.reset();
        model_->ChecksWritten(applied.changed);
    });
}

void TForm1::SaveLog()
{
    RunHandler([this] {
        if (const std::optional<QString> file = dialogs_.ChooseLogFile(this))
            WriteLogFile(ui_->Memo1->Lines(), ToCore(*file));
    });
}

void TForm1::Button2Click()
{
    // While the user picks a folder, the marks catch up with files gone since they were
    // last looked for.
    missingMarks_->LookAgain();
    RunHandler([this] {
        std::string destination;
        if (const std::optional<QString> folder = dialogs_.ChooseFolder(this)) {
            const std::string chosen = ToCore(*folder);
            destination = DestinationText(chosen);
            CopyInto(chosen);
        }
        // Also after a cancel: the caption then shows the empty destination.
        setWindowTitle(FromCore(destination));
    });
}

void TForm1::PreviewCopyClick()
{
    missingMarks_->LookAgain();
    RunHandler([this] {
        const std::optional<QString> folder = dialogs_.ChooseFolder(this);
        if (!folder)
            return;
        const std::string chosen = ToCore(*folder);
        std::optional<DryRunSummary> preview;
        {
            const CopyingNow copying(*this);
            preview = BackgroundDryRun{*this, dialogs_, tree_, chosen, copyHookForTests_}.Run();
        }
        if (!preview)
            return;
        const PreviewChoice choice = ShowCopyPreview(dialogs_, *this, chosen, std::move(*preview));
        if (!choice.copy)
            return;
        CopyInto(chosen, choice.keepNewerTargets, choice.removeLeftBehind);
        setWindowTitle(FromCore(DestinationText(chosen)));
    });
}

void TForm1::CopyToArchiveClick()
{
    missingMarks_->LookAgain();
    RunHandler([this] {
        if (const std::optional<QString> file = dialogs_.ChooseArchiveFile(this))
            CopyInto(ToCore(*file), false, false, true);
    });
}

void TForm1::CopyInto(const std::string& chosen, bool keepNewerTargets, bool mirror, bool archive)
{
    const auto appendSummary = [this](const std::string& line, NotCopiedFiles notCopied) {
        // Scrolled up to read, the user still sees how the copy ended.
        const auto showSummary = qScopeGuard([this] { ui_->Memo1->ShowLastLine(); });
        if (notCopied.Empty())
            return AppendLog(line);
        // The summary line opens the list of the files not copied, so that nobody has to
        // look for them among the log's lines.
        auto files = std::make_shared<NotCopiedFiles>(std::move(notCopied));
        ui_->Memo1->AppendLink(line, QStringLiteral("Show files not copied…"), [this, line, files] {
            ShowFilesNotCopied(dialogs_, *this, FromCore(line), files->Files());
        });
    };
    BackgroundCopy copy{*this,
                        dialogs_,
                        tree_,
                        chosen,
                        [this](const LogLines& lines) { ui_->Memo1->AppendLines(lines); },
                        appendSummary,
                        copyHookForTests_,
                        keepNewerTargets,
                        mirror ? MirrorMode::Trash : MirrorMode::Off,
                        archive};
    try {
        const CopyingNow copying(*this);
        copy.Run();
    } catch (const Error& error) {
        // The log keeps the record of every copy, also of one that could not start.
        AppendLog(error.what());
        throw;
    }
}

void TForm1::FormDestroy()
{
    missingMarks_->Forget();
    model_->BeginTreeChange();
    tree_.Clear();
    model_->EndTreeChange(nullptr);
    CIFFiles.clear();
    CIFFiles.shrink_to_fit();
}

void TForm1::Button3Click()
{
    if (aboutBox_ != nullptr)
        dialogs_.ShowModal(*aboutBox_);
}

QString TForm1::GetBuildInfo() const { return QString::number(TARNWICK_VERSION_MAJOR); }

} // namespace tarnwick
