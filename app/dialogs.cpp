#include "app/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QToolButton>
#include <QUrl>

namespace tarnwick {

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

FolderChooser::FolderChooser(QWidget* parent) : QFileDialog(parent, QStringLiteral("Copy To")) {}

void FolderChooser::accept()
{
    // The dialog would take the folder it shows for the answer; a copy goes only where
    // the user pointed.
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr && name->text().trimmed().isEmpty())
        return;
    QFileDialog::accept();
}

std::optional<QString> Dialogs::ChooseFolder(QWidget* parent)
{
    FolderChooser dialog(parent);
    // Qt's own dialog rather than the desktop's, because only it lets us take away the
    // means of making folders: a copy destination is picked, never created, here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // An explicit start, so the last destination is not offered again.
    dialog.setDirectory(QDir::homePath());
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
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

QProgressDialog* Dialogs::MakeCopyProgress(QWidget* parent)
{
    auto* progress = new QProgressDialog(QStringLiteral("Copying"), QStringLiteral("Cancel"), 0, 0, parent);
    progress->setWindowTitle(QStringLiteral("Copy To"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    return progress;
}

void Dialogs::ShowModal(QDialog& dialog) { dialog.exec(); }

void Dialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

} // namespace tarnwick
