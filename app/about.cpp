#include "app/about.h"

#include "app/about_settings.h"
#include "app/dialogs.h"
#include "app/palette_colours.h"
#include "app/pixel_layout.h"
#include "app/program_resources.h"
#include "app/unit1.h"
#include "ui_about.h"

#include <QEvent>
#include <QUrl>

namespace tarnwick {

TAboutBox::TAboutBox(const TForm1& Form1, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAboutBox>()), form1_(Form1), dialogs_(dialogs)
{
    ui_->setupUi(this);
    const QFont font = LayoutFont(QStringLiteral("MS Sans Serif"));
    setFont(font);
    setWindowIcon(ProgramIconSet());
    setFixedSize(size());

    ui_->ProgramIcon->setPixmap(AboutPicture());
    ui_->Comments->setText(QString::fromUtf8(about::kCreditText));
    ui_->Label1->setText(QString::fromUtf8(about::kHomePageText));
    QFont linkFont = font;
    linkFont.setUnderline(true);
    ui_->Label1->setFont(linkFont);
    ColourLink();

    // Labels take the size of their text. The credit reaches the panel's right margin, so
    // that it stays on one line clear of the link below it; it wraps only in a face much
    // wider than the one laid out for.
    ui_->ProductName->adjustSize();
    ui_->Label1->adjustSize();
    ui_->Comments->resize(ui_->Comments->width(), ui_->Comments->heightForWidth(ui_->Comments->width()));

    connect(ui_->Label1, &ClickLabel::Clicked, this, &TAboutBox::Label1Click);
    connect(ui_->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate()
{
    ui_->Version->setText(QStringLiteral("Version: ") + form1_.GetBuildInfo());
    ui_->Version->adjustSize();
}

void TAboutBox::ColourLink()
{
    // A dark desktop may leave links the default blue, which is all but lost on a dark
    // box. Only the text's colour is set, so the label follows the box in all else.
    QPalette colours;
    colours.setColor(QPalette::WindowText,
                     ReadableOn(palette().color(QPalette::Link), palette().color(QPalette::Window)));
    ui_->Label1->setPalette(colours);
}

void TAboutBox::changeEvent(QEvent* event)
{
    // The desktop switched between light and dark while the program runs.
    if (event->type() == QEvent::PaletteChange)
        ColourLink();
    QDialog::changeEvent(event);
}

void TAboutBox::Label1Click() { dialogs_.OpenUrl(QUrl(QString::fromUtf8(about::kHomePageAddress))); }

void TAboutBox::OKButtonClick() { accept(); }

} // namespace tarnwick
