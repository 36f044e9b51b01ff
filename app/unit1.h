#pragma once

#include "app/component_model.h"
#include "app/missing_marks.h"
#include "copy/copy_checked.h"
#include "reader/cif_record.h"
#include "tree/component_tree.h"
#include "tree/selection_file.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QDialog;

namespace Ui {
class TForm1;
}

namespace tarnwick {

class Dialogs;

// The main window: the project's tree, the "Operation" buttons and the log pane. Each
// handler runs to its end on the UI thread; an error from the core ends it where it
// stands and is reported in one message box, and the window goes on.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // dialogs answers every question the window asks the user; it must outlive the window.
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The component table of the project last opened.
    tCIFFiles CIFFiles;

    // The box that "About" shows; the window does not own it.
    void SetAboutBox(QDialog* aboutBox) { aboutBox_ = aboutBox; }

    // "Open a VEB File": asks for a project, reads it and shows its tree in place of the
    // old one, with the caption the window starts with; a project that fails to open
    // leaves the old tree.
    void Button1Click();
    // Opens path as if it had been chosen in the open dialog: a project given to the
    // program by the desktop, or dropped on the window.
    void OpenProjectFile(const QString& path);
    // The selected node's path becomes the caption.
    void TreeView1Change(const QModelIndex& current);
    // Turns the tree's check boxes on; runs once, as the window is made.
    void FormCreate();
    // A mouse click on index's check box: flips it and carries the state through the tree.
    void TreeView1Click(const QModelIndex& index);
    // The space bar on the selected node: flips that one box and nothing else.
    void TreeView1KeyPress(const QModelIndex& index);
    // Check or Uncheck this branch, from the tree's menu or its shortcut.
    void SetBranchChecked(const QModelIndex& index, bool checked);
    // Save selection…: writes the check states to a file the user picks, as
    // `tarnwick-cli tree --checked` prints them.
    void SaveSelection();
    // Load selection…: makes the selection what a file the user picks holds: the states
    // as saved, or for a file of the earlier form each NODE checked as a click checks it.
    void LoadSelection();
    // Ctrl+Z: brings back the selection the last Load selection… replaced, once.
    void UndoLoadSelection();
    // Save log…: writes the log's lines to a file the user picks, whole or not at all.
    void SaveLog();
    // "Copy To ...": copies the checked nodes' files below a chosen folder.
    void Button2Click();
    // Preview copy…: shows what a copy below a chosen folder would do, and copies there
    // as "Copy To ..." does when the user chooses Copy.
    void PreviewCopyClick();
    // Asks for an archive file and writes the checked files into it, as a copy would copy them.
    void CopyToArchiveClick();
    // Makes the next node (or with false the one before) whose file is missing or cannot
    // be read the current one, opening the branches above it.
    void GoToMissing(bool forward);
    // Releases the tree and empties the component table; runs as the window goes.
    void FormDestroy();
    // "About": shows the About box modally.
    void Button3Click();
    // The major number of the program's version, the project version CMake was given.
    QString GetBuildInfo() const;

    const ComponentTree& Tree() const { return tree_; }
    // The log pane's lines, with a line break between each two.
    QString LogText() const;
    // For tests: called on the copying thread as each file of a copy or a preview starts
    // and as a large one goes, so that a test can act in the middle of one.
    void SetCopyHookForTests(std::function<void(const CopyProgress&)> hook) { copyHookForTests_ = std::move(hook); }
    const ComponentTreeModel& Model() const { return *model_; }
    // The marks of nodes whose file is missing, which follow each open.
    MissingMarks& Marks() { return *missingMarks_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    template <class Body>
    void RunHandler(Body&& body);
    void AppendLog(std::string_view line);
    void OpenChosenProject(const QString& path);
    // Copies below chosen, as "Copy To ..." does once the folder is chosen.
    // Into the chosen folder, or with archive into the chosen archive file.
    void CopyInto(const std::string& chosen, bool keepNewerTargets = false, bool mirror = false, bool archive = false);
    // Logs what the look for missing files found, after an open and whenever it changed.
    void LogFilesFound();
    // While it lives, a copy or a preview runs; what the look found is logged after it.
    struct CopyingNow {
        explicit CopyingNow(TForm1& form) : form_(form) { form_.copying_ = true; }
        ~CopyingNow()
        {
            form_.copying_ = false;
            if (form_.missingMarks_->Done())
                form_.LogFilesFound();
        }
        TForm1& form_;
    };

    std::unique_ptr<Ui::TForm1> ui_;
    Dialogs& dialogs_;
    ComponentTree tree_;
    ComponentTreeModel* model_ = nullptr;
    std::unique_ptr<MissingMarks> missingMarks_; // goes before the model it marks in
    QDialog* aboutBox_ = nullptr;
    QString freshCaption_;
    std::optional<MissingMarks::Found> loggedFound_; // none since the open
    std::optional<SavedSelection> selectionBeforeLoad_; // what Ctrl+Z brings back
    bool copying_ = false; // a copy or its preview runs, and owns the log meanwhile
    std::function<void(const CopyProgress&)> copyHookForTests_;
};

} // namespace tarnwick
