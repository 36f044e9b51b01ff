#include "app/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace tarnwick {

namespace {

// The copy's progress window is as wide as this many average characters, where the
// screen allows.
constexpr int kProgressColumns = 80;

} // namespace

std::optional<QString> Dialogs::ChooseProjectFile(QWidget* parent)
{
    // The first filter is the one selected when the dialog opens.
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Veb File (*.veb);;All File (*)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> Dialogs::ChooseSelectionFile(QWidget* parent, bool forSaving)
{
    const QString filter = QStringLiteral("Selection (*.txt);;All File (*)");
    const QString path =
        forSaving ? QFileDialog::getSaveFileName(parent, QStringLiteral("Save selection"), QString(), filter)
                  : QFileDialog::getOpenFileName(parent, QStringLiteral("Load selection"), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> Dialogs::ChooseLogFile(QWidget* parent)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save log"), QString(),
                                                      QStringLiteral("Log (*.log *.txt);;All File (*)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> Dialogs::ChooseArchiveFile(QWidget* parent)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Copy to archive"), QString(),
                                                      QStringLiteral("Archive (*.zip *.tar.gz *.tgz *.tar.xz)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

FolderChooser::FolderChooser(QWidget* parent) : QFileDialog(parent, QStringLiteral("Copy To"))
{
    // Qt's own dialog rather than the desktop's, because only it lets us take away the
    // means of making folders: a copy destination is picked, never created, here.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::ReadOnly);
    setFileMode(QFileDialog::Directory);
    // An explicit start, so the last destination is not offered again.
    setDirectory(QDir::homePath());
    if (auto* newFolder = findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    // Only the user's own moves: a double click, Back, Up, the side bar or the path list.
    connect(this, &QFileDialog::directoryEntered, this, [this] { entered_ = true; });
}

void FolderChooser::accept()
{
    // With an empty name the dialog answers with the folder it shows. That is the user's
    // choice once they went there, but not the home folder it merely opened on.
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!entered_ && name != nullptr && name->text().trimmed().isEmpty())
        return;
    QFileDialog::accept();
}

std::optional<QString> Dialogs::ChooseFolder(QWidget* parent)
{
    FolderChooser dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}

void Dialogs::ShowError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok, parent);
    box.exec();
}

void Dialogs::ShowWarning(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message, QMessageBox::Ok, parent);
    box.exec();
}

bool Dialogs::Confirm(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QProgressDialog* Dialogs::MakeCopyProgress(QWidget* parent)
{
    auto* progress = new QProgressDialog(QStringLiteral("Copying"), QString(), 0, 0, parent);
    // Only a click or Escape cancels: Cancel is no default button and takes no focus, so
    // that an Enter or a space bar meant for the window that was in front cannot press it.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    cancel->setFocusPolicy(Qt::NoFocus);
    progress->setCancelButton(cancel);
    // Of one width, whatever the path it shows (elided to fit), so that it neither
    // outgrows the screen with Cancel out of reach nor changes size as the files go by.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    progress->setFixedWidth(std::min(progress->fontMetrics().averageCharWidth() * kProgressColumns,
                                     screen->availableGeometry().width() * 9 / 10));
    progress->setWindowTitle(QStringLiteral("Copy To"));
    // Not modal: the window it stands over keeps its log readable while the copy runs,
    // and takes no other input by itself.
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    return progress;
}

void Dialogs::ShowModal(QDialog& dialog) { dialog.exec(); }

void Dialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

} // namespace tarnwick
