#include "app/look.h"

#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

// The resources live in a static library; referring to their initialiser keeps them linked.
static void InitTarnwickResources() { Q_INIT_RESOURCE(tarnwick); }

namespace tarnwick {

namespace {

constexpr int kLayoutPointSize = 8;

void EnsureResources()
{
    static const bool done = (InitTarnwickResources(), true);
    (void)done;
}

// The desktop's style, except for group boxes, which Qt's "Windows" style lays out and
// draws with the title centred on the frame's top line and the line broken behind it.
class TitleOnFrameStyle : public QProxyStyle {
public:
    TitleOnFrameStyle() : frames_(QStyleFactory::create(QStringLiteral("Windows"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_GroupBox && frames_ != nullptr)
            frames_->drawComplexControl(control, option, painter, widget);
        else
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control == CC_GroupBox && frames_ != nullptr)
            return frames_->subControlRect(control, option, part, widget);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

private:
    std::unique_ptr<QStyle> frames_;
};

} // namespace

QFont LayoutFont(const QString& family)
{
    QFont font =
        QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(kLayoutPointSize);
    return font;
}

QIcon ProgramIconSet()
{
    EnsureResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/tarnwick/tarnwick-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap AboutPicture()
{
    EnsureResources();
    return QPixmap(QStringLiteral(":/tarnwick/about.jpg"));
}

FramedGroupBox::FramedGroupBox(QWidget* parent) : QGroupBox(parent)
{
    auto* style = new TitleOnFrameStyle;
    style->setParent(this);
    setStyle(style);
}

} // namespace tarnwick
