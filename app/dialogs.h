#pragma once

#include <QFileDialog>
#include <QString>

#include <optional>

class QDialog;
class QProgressDialog;
class QUrl;
class QWidget;

namespace tarnwick {

// The "Copy To" folder chooser. It opens on the home folder and takes the folder the user
// went into, selected or typed; Choose and Enter do nothing while it still shows the home
// folder untouched, so that a hasty Enter cannot copy into whatever folder it opened on.
class FolderChooser : public QFileDialog {
public:
    explicit FolderChooser(QWidget* parent);
    void accept() override;

private:
    bool entered_ = false;
};

// Everything the windows ask of the user or of the desktop, in one place, so that the
// tests can answer in the user's stead. This class is the real thing: Qt's dialogs,
// message box and URL opener. The windows never show a modal dialog any other way.
class Dialogs {
public:
    Dialogs() = default;
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;
    virtual ~Dialogs() = default;

    // The project file to open, or nothing when the user cancels.
    virtual std::optional<QString> ChooseProjectFile(QWidget* parent);
    // The destination folder of a copy, or nothing when the user cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* parent);
    // A selection file to save the checked nodes to, or to load them from; nothing when
    // the user cancels.
    virtual std::optional<QString> ChooseSelectionFile(QWidget* parent, bool forSaving);
    // The file to save the log's lines to, or nothing when the user cancels.
    virtual std::optional<QString> ChooseLogFile(QWidget* parent);
    // A .zip, .tar.gz or .tar.xz to write the checked files into.
    virtual std::optional<QString> ChooseArchiveFile(QWidget* parent);
    // An error that ended a handler, reported in a critical message box.
    virtual void ShowError(QWidget* parent, const QString& message);
    // Something done only in part, reported in a warning message box.
    virtual void ShowWarning(QWidget* parent, const QString& message);
    // A question before something the user may not mean; whether the answer was yes.
    // No is the answer Enter gives.
    virtual bool Confirm(QWidget* parent, const QString& question);
    // A new progress window for a copy, over its parent but not modal, owned by the caller;
    // it shows itself once the copy has lasted a while. Its width is fixed.
    virtual QProgressDialog* MakeCopyProgress(QWidget* parent);
    // Shows dialog modally and returns when it is closed.
    virtual void ShowModal(QDialog& dialog);
    // Hands url to the desktop's browser without waiting for it; failures go unreported.
    virtual void OpenUrl(const QUrl& url);
};

} // namespace tarnwick
