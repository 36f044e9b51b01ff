#include "app/palette_colours.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

constexpr double kReadable = 4.5;

// How bright colour looks, from 0 for black to 1 for white (sRGB's relative luminance).
double Luminance(const QColor& colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// From 1 (the same brightness) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// amount of the way from from to to.
QColor Mix(const QColor& from, const QColor& to, double amount)
{
    const auto channel = [amount](float a, float b) { return a + (b - a) * static_cast<float>(amount); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

} // namespace

QColor ReadableOn(const QColor& colour, const QColor& background)
{
    // Towards white on a background darker than the middle in contrast, towards black on
    // a lighter one: the direction with room for more contrast.
    const QColor away = Luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int tenths = 0; tenths < 10; ++tenths) {
        const QColor mixed = Mix(colour, away, tenths / 10.0);
        if (Contrast(mixed, background) >= kReadable)
            return mixed;
    }
    return away;
}

QColor GreyedText(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    // Qt's own placeholder colour is the text colour half transparent.
    const QColor placeholder = palette.color(QPalette::PlaceholderText);
    return ReadableOn(Mix(base, QColor(placeholder.rgb()), placeholder.alphaF()), base);
}

QColor BoxOutline(const QPalette& palette)
{
    constexpr double kControlEdge = 3.0;
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // As soft as it may be: the furthest mix towards Base that still stands out enough.
    for (int tenths = 7; tenths > 0; --tenths) {
        const QColor mixed = Mix(text, base, tenths / 10.0);
        if (Contrast(mixed, base) >= kControlEdge)
            return mixed;
    }
    return text;
}

QColor ReadableLink(const QPalette& palette)
{
    return ReadableOn(palette.color(QPalette::Link), palette.color(QPalette::Base));
}

QColor NoMatchBackground(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // A palette whose own text is fainter than that is not made any worse.
    const double wanted = std::min(kReadable, Contrast(base, text));
    QColor tinted = base;
    for (const double amount : {0.2, 0.15, 0.1, 0.05}) {
        tinted = Mix(base, QColor(255, 0, 0), amount);
        if (Contrast(tinted, text) >= wanted)
            break;
    }
    return tinted;
}

} // namespace tarnwick
