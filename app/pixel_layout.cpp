#include "app/pixel_layout.h"

#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

namespace tarnwick {

namespace {

constexpr int kLayoutPointSize = 8;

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

FramedGroupBox::FramedGroupBox(QWidget* parent) : QGroupBox(parent)
{
    auto* style = new TitleOnFrameStyle;
    style->setParent(this);
    setStyle(style);
}

} // namespace tarnwick
