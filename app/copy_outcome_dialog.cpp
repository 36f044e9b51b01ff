#include "app/copy_outcome_dialog.h"

#include "app/copy_outcome_list.h"
#include "app/core_text.h"
#include "app/dialogs.h"
#include "app/form_keys.h"
#include "copy/copy_plan.h"
#include "copy/copy_steps.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace tarnwick {

namespace {

// The dialog opens this many average characters wide and lines tall, where the screen
// allows: wide enough for a source and a target side by side.
constexpr int kColumns = 180;
constexpr int kLines = 36;

// The counts as the command line words them, in two columns: what is written or left
// alone, then what is not copied as it stands.
QGridLayout* CountsGrid(const OutcomeCounts& counts, QWidget* parent)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(parent->fontMetrics().averageCharWidth() * 2);
    const QLocale locale;
    const auto add = [&](PlannedAction action, int row, int column) {
        auto* name = new QLabel(QString::fromLatin1(ActionName(action)), parent);
        auto* number = new QLabel(locale.toString(static_cast<qulonglong>(counts.Of(action))), parent);
        number->setObjectName(QStringLiteral("count-") + QString::fromLatin1(ActionName(action)));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, row, column);
        grid->addWidget(number, row, column + 1);
    };
    add(PlannedAction::New, 0, 0);
    add(PlannedAction::Overwrite, 1, 0);
    add(PlannedAction::Same, 2, 0);
    add(PlannedAction::Outside, 3, 0);
    add(PlannedAction::Kept, 4, 0);
    add(PlannedAction::Remove, 5, 0);
    add(PlannedAction::Missing, 0, 3);
    add(PlannedAction::Refused, 1, 3);
    add(PlannedAction::Failed, 2, 3);
    grid->setColumnMinimumWidth(2, parent->fontMetrics().averageCharWidth() * 4);
    grid->setColumnStretch(5, 1);
    return grid;
}

QString BytesText(uint64_t bytes)
{
    const QLocale locale;
    const auto count = static_cast<qint64>(std::min<uint64_t>(bytes, INT64_MAX));
    const QString exact = locale.toString(static_cast<qulonglong>(bytes)) + QStringLiteral(" bytes");
    const QString rounded = locale.formattedDataSize(count, 2, QLocale::DataSizeSIFormat);
    return rounded == exact ? exact : QStringLiteral("%1 (%2)").arg(rounded, exact);
}

} // namespace

CopyOutcomeDialog::CopyOutcomeDialog(const std::string& chosenFolder, DryRunSummary preview, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Preview copy"));
    auto* layout = new QVBoxLayout(this);
    // Before any count: nothing below can happen while this stands.
    if (!preview.destinationProblem.empty()) {
        auto* problem = new QLabel(
            QStringLiteral("The destination cannot be written: ") + FromCore(preview.destinationProblem), this);
        problem->setObjectName(QStringLiteral("destinationProblem"));
        problem->setTextFormat(Qt::PlainText);
        problem->setWordWrap(true);
        problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = problem->font();
        bold.setBold(true);
        problem->setFont(bold);
        layout->addWidget(problem);
    }
    auto* destination = new QLabel(this);
    destination->setTextFormat(Qt::PlainText);
    destination->setText(
        QStringLiteral("Copying the checked files to %1 would find:").arg(FromCore(DestinationText(chosenFolder))));
    destination->setWordWrap(true);
    destination->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(destination);
    layout->addLayout(CountsGrid(preview.counts, this));
    auto* bytes = new QLabel(QStringLiteral("Bytes to write: ") + BytesText(preview.counts.bytesToWrite), this);
    bytes->setObjectName(QStringLiteral("bytesToWrite"));
    layout->addWidget(bytes);
    // A target edited since the last copy is the user's work; Copy would put the old
    // text back unless told to keep it.
    const auto newer =
        static_cast<size_t>(std::count_if(preview.files.begin(), preview.files.end(), [](const PlannedCopy& file) {
            return file.action == PlannedAction::Overwrite && file.reason == kTargetNewer && !file.targetMetBefore;
        }));
    if (newer > 0) {
        keepNewer_ = new QCheckBox(newer == 1 ? QStringLiteral("&Keep the 1 target that is newer than its source")
                                              : QStringLiteral("&Keep the %1 targets that are newer than their sources")
                                                    .arg(QLocale().toString(static_cast<qulonglong>(newer))),
                                   this);
        keepNewer_->setObjectName(QStringLiteral("keepNewer"));
        layout->addWidget(keepNewer_);
    }
    // Removing is asked for here, with the files in sight: a plain copy never removes anything.
    if (const size_t leftBehind = preview.counts.Of(PlannedAction::Remove); leftBehind > 0) {
        removeLeftBehind_ =
            new QCheckBox(QStringLiteral("&Remove files an earlier copy wrote here that are no longer checked (%1)")
                              .arg(QLocale().toString(static_cast<qulonglong>(leftBehind))),
                          this);
        removeLeftBehind_->setObjectName(QStringLiteral("removeLeftBehind"));
        removeLeftBehind_->setToolTip(QStringLiteral("They go to the trash; files changed since, and files no copy "
                                                     "wrote, stay"));
        layout->addWidget(removeLeftBehind_);
    }
    AddList(QStringLiteral("Files that would not be copied, would overwrite a file, or could be removed:"),
            std::move(preview.files));
    AddButtons(true);
    // Nothing can be written there; Copy would only say so.
    copy_->setEnabled(preview.destinationProblem.empty());
}

CopyOutcomeDialog::CopyOutcomeDialog(const QString& summary, std::vector<PlannedCopy> notCopied, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Files not copied"));
    new QVBoxLayout(this);
    AddList(summary, std::move(notCopied));
    AddButtons(false);
}

void CopyOutcomeDialog::AddList(const QString& heading, std::vector<PlannedCopy> files)
{
    auto* label = new QLabel(heading, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    list_ = new CopyOutcomeList(std::move(files), this);
    label->setBuddy(list_);
    layout()->addWidget(label);
    static_cast<QVBoxLayout*>(layout())->addWidget(list_, 1);

    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    resize(std::min(fontMetrics().averageCharWidth() * kColumns, room.width() * 9 / 10),
           std::min(fontMetrics().lineSpacing() * kLines, room.height() * 9 / 10));
}

void CopyOutcomeDialog::AddButtons(bool withCopy)
{
    auto* buttons = new QDialogButtonBox(this);
    if (withCopy) {
        // Not an accepting button, which the box would make the default one for Enter.
        copy_ = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
        copy_->setObjectName(QStringLiteral("copy"));
        connect(copy_, &QPushButton::clicked, this, &QDialog::accept);
    }
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    // Some styles give Close a dark icon that vanishes on a dark palette; the word is enough.
    close->setIcon(QIcon());
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the text filter must not copy nor close: neither button is the default.
    for (QAbstractButton* button : buttons->buttons())
        static_cast<QPushButton*>(button)->setAutoDefault(false);
    layout()->addWidget(buttons);
    // With no default button, Enter would press nothing; on a button it presses that one.
    PressButtonsOnEnter(*this);
    // The list first, whose arrows and Ctrl+C then work; no button is pressed by a key
    // meant for the window before.
    list_->setFocus();
}

bool CopyOutcomeDialog::KeepNewerTargets() const { return keepNewer_ != nullptr && keepNewer_->isChecked(); }

bool CopyOutcomeDialog::RemoveLeftBehind() const
{
    return removeLeftBehind_ != nullptr && removeLeftBehind_->isChecked();
}

PreviewChoice ShowCopyPreview(Dialogs& dialogs, QWidget& parent, const std::string& chosenFolder, DryRunSummary preview)
{
    CopyOutcomeDialog dialog(chosenFolder, std::move(preview), &parent);
    dialogs.ShowModal(dialog);
    return {dialog.result() == QDialog::Accepted, dialog.KeepNewerTargets(), dialog.RemoveLeftBehind()};
}

void ShowFilesNotCopied(Dialogs& dialogs, QWidget& parent, const QString& summary, std::vector<PlannedCopy> notCopied)
{
    CopyOutcomeDialog dialog(summary, std::move(notCopied), &parent);
    dialogs.ShowModal(dialog);
}

} // namespace tarnwick
