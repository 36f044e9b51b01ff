#include "app/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolButton>
#include <QUrl>

namespace tarnwick {

std::optional<QString> Dialogs::ChooseProjectFile(QWidget* parent)
{
    // The first filter is the one selected when the dialog opens.
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Veb File (*.veb);;All File (*)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> Dialogs::ChooseFolder(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Copy To"));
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

void Dialogs::ShowModal(QDialog& dialog) { dialog.exec(); }

void Dialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

} // namespace tarnwick
