#pragma once

#include <QProxyStyle>

class QPainter;
class QPixmap;
class QRect;

// A light framed widget style over the built-in "Windows" style: rounded push buttons, radio
// buttons, slider handles and group-box frames and titles drawn from the pictures embedded under
// ":res/images/", a light grey window colour, roomier layouts. It keeps no state; pictures come
// through the global pixmap cache.
class ArthurStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ArthurStyle();

    void polish(QPalette& palette) override;
    // Layouts get margin 13 (12 and spacing 0 when the widget holds no group box); push buttons,
    // radio buttons and sliders get hover events.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    QRect subElementRect(
        SubElement element, const QStyleOption* option, const QWidget* widget) const override;

    // The embedded picture of the name (".png" added), through the pixmap cache.
    static QPixmap CachedPixmap(const QString& name);

private:
    // A bar of the rect's height: left cap, stretched middle, right cap ("<prefix>_cap_left" ...).
    static void DrawCappedBar(
        QPainter* painter, const QRect& rect, const QString& prefix, const QString& stretch);
    static void DrawGroupFrame(QPainter* painter, const QRect& rect);
    static void DrawTitle(
        QPainter* painter, const QRect& rect, const QString& text, const QPalette& palette);
};
