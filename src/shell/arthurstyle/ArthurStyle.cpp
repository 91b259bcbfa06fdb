/*
 * A QProxyStyle over the Windows style that paints push buttons, radio indicators, group boxes,
 * sliders, focus rectangles and dock widget titles from PNG images under :res/images, and hands
 * every other element to the base style. Images are fetched by name through CachedPixmap, which
 * keeps them in QPixmapCache. Bars and frames are built from caps, corners and stretched middle
 * pieces sized to the target rectangle. The size hints, pixel metrics and sub-element rectangles
 * are adjusted so widgets leave room for these images.
 */
#include "shell/arthurstyle/ArthurStyle.h"

#include <QGroupBox>
#include <QLayout>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// kWindow is the palette's window colour; kAccent outlines hovered buttons and focus rectangles.
const QColor kWindow(241, 241, 241);
const QColor kAccent(95, 150, 60);
constexpr int kButtonHeight = 26;
constexpr int kRadioIndent = 20;
constexpr int kSliderHeight = 27;
constexpr int kSliderLength = 13;
constexpr int kButtonInset = 5;

// Only these three widget types get WA_Hover set in polish and cleared again in unpolish; without
// it the buttons would get no State_MouseOver to paint a hover outline.
bool TakesHover(const QWidget* widget)
{
    return qobject_cast<const QPushButton*>(widget) || qobject_cast<const QRadioButton*>(widget)
        || qobject_cast<const QSlider*>(widget);
}

// The pixmap turned a quarter, for vertical sliders.
QPixmap Turned(const QPixmap& pixmap)
{
    // A quarter turn clockwise, so the horizontal bar and thumb images serve vertical sliders.
    return pixmap.transformed(QTransform().rotate(90));
}

} // namespace

ArthurStyle::ArthurStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
}

QPixmap ArthurStyle::CachedPixmap(const QString& name)
{
    // The resource path serves as the cache key, so repeated paints do not load the file again.
    const QString key = QStringLiteral(":res/images/") + name + QStringLiteral(".png");
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap.load(key);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void ArthurStyle::polish(QPalette& palette)
{
    palette.setColor(QPalette::Window, kWindow);
}

void ArthurStyle::polish(QWidget* widget)
{
    if (QLayout* layout = widget->layout()) {
        // Widgets holding group boxes get 13-pixel margins and keep their spacing; any other
        // widget with a layout gets 12-pixel margins and zero spacing.
        if (widget->findChildren<QGroupBox*>().isEmpty()) {
            layout->setContentsMargins(12, 12, 12, 12);
            layout->setSpacing(0);
        } else {
            layout->setContentsMargins(13, 13, 13, 13);
        }
    }
    if (TakesHover(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void ArthurStyle::unpolish(QWidget* widget)
{
    if (TakesHover(widget))
        widget->setAttribute(Qt::WA_Hover, false);
}

void ArthurStyle::DrawCappedBar(
    QPainter* painter, const QRect& rect, const QString& prefix, const QString& stretch)
{
    const QPixmap left = CachedPixmap(prefix + QStringLiteral("_cap_left"));
    const QPixmap right = CachedPixmap(prefix + QStringLiteral("_cap_right"));
    const QPixmap middle = CachedPixmap(stretch);
    // The cap width is clamped to half the rect so the two caps never overlap: a 20-pixel cap
    // image in a 30-pixel rect gives 15. The right cap takes the rightmost columns of its image.
    const int capWidth = qMin(left.width(), rect.width() / 2);
    const QRect leftRect(rect.left(), rect.top(), capWidth, rect.height());
    // QRect::right() is left + width - 1, hence the + 1 to make the right cap end exactly at the
    // rect's edge.
    const QRect rightRect(rect.right() - capWidth + 1, rect.top(), capWidth, rect.height());
    painter->drawPixmap(leftRect, left, QRect(0, 0, capWidth, left.height()));
    painter->drawPixmap(
        rightRect, right, QRect(right.width() - capWidth, 0, capWidth, right.height()));
    const QRect middleRect(
        leftRect.right() + 1, rect.top(), rightRect.left() - leftRect.right() - 1, rect.height());
    // The middle piece is stretched over what the caps leave and skipped when nothing is left.
    if (middleRect.width() > 0)
        painter->drawPixmap(middleRect, middle);
}

void ArthurStyle::DrawGroupFrame(QPainter* painter, const QRect& rect)
{
    const QPixmap topLeft = CachedPixmap(QStringLiteral("groupframe_topleft"));
    // The corner size is limited to half the smaller side: a 100 by 20 rect with a 16-pixel corner
    // image gives 10. Edges are stretched between the corners and drawn only when their length is
    // positive.
    const int c = qMin(topLeft.width(), qMin(rect.width(), rect.height()) / 2);
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.right() - c + 1;
    const int b = rect.bottom() - c + 1;
    const auto corner = [&](const char* name, int x, int y) {
        painter->drawPixmap(QRect(x, y, c, c), CachedPixmap(QString::fromLatin1(name)));
    };
    corner("groupframe_topleft", l, t);
    corner("groupframe_topright", r, t);
    corner("groupframe_bottomleft", l, b);
    corner("groupframe_bottomright", r, b);
    const int innerWidth = rect.width() - 2 * c;
    const int innerHeight = rect.height() - 2 * c;
    if (innerWidth > 0) {
        painter->drawPixmap(
            QRect(l + c, t, innerWidth, c), CachedPixmap(QStringLiteral("groupframe_top")));
        painter->drawPixmap(
            QRect(l + c, b, innerWidth, c), CachedPixmap(QStringLiteral("groupframe_bottom")));
    }
    if (innerHeight > 0) {
        painter->drawPixmap(
            QRect(l, t + c, c, innerHeight), CachedPixmap(QStringLiteral("groupframe_left")));
        painter->drawPixmap(
            QRect(r, t + c, c, innerHeight), CachedPixmap(QStringLiteral("groupframe_right")));
    }
}

void ArthurStyle::DrawTitle(
    QPainter* painter, const QRect& rect, const QString& text, const QPalette& palette)
{
    DrawCappedBar(painter, rect, QStringLiteral("title"), QStringLiteral("title_stretch"));
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(rect, Qt::AlignCenter, text);
}

void ArthurStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorRadioButton: {
        const QPixmap pixmap
            = CachedPixmap(option->state & State_On ? QStringLiteral("radiobutton_on")
                                                    : QStringLiteral("radiobutton_off"));
        // The indicator is centred at its natural size, not stretched to the option rect.
        const QRect target
            = QStyle::alignedRect(option->direction, Qt::AlignCenter, pixmap.size(), option->rect);
        painter->drawPixmap(target, pixmap);
        return;
    }
    case PE_PanelButtonCommand: {
        // Sunken or checked buttons use the pressed images; the hover outline is drawn only on
        // buttons that are not down.
        const bool down = option->state & (State_Sunken | State_On);
        const QString prefix
            = down ? QStringLiteral("button_pressed") : QStringLiteral("button_normal");
        DrawCappedBar(painter, option->rect, prefix, prefix + QStringLiteral("_stretch"));
        if ((option->state & State_MouseOver) && !down) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(kAccent, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
            painter->restore();
        }
        return;
    }
    case PE_FrameGroupBox:
        DrawGroupFrame(painter, option->rect);
        return;
    case PE_FrameFocusRect: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A dotted accent outline, rounded with a radius of 4, replaces the base style's focus
        // rectangle.
        painter->setPen(QPen(kAccent, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ArthurStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    if (control == CC_Slider) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // The bar image is stretched along the groove and centred across it; the thumb is
            // centred on the handle at its natural size. Options that are not slider options fall
            // through to the base style.
            const bool horizontal = slider->orientation == Qt::Horizontal;
            const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
            const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            QPixmap bar = CachedPixmap(QStringLiteral("slider_bar"));
            QPixmap thumb = CachedPixmap(QStringLiteral("slider_thumb_on"));
            if (!horizontal) {
                bar = Turned(bar);
                thumb = Turned(thumb);
            }
            const QRect barRect = horizontal
                ? QRect(groove.left(), groove.center().y() - bar.height() / 2, groove.width(),
                    bar.height())
                : QRect(groove.center().x() - bar.width() / 2, groove.top(), bar.width(),
                    groove.height());
            painter->drawPixmap(barRect, bar);
            painter->drawPixmap(
                QStyle::alignedRect(slider->direction, Qt::AlignCenter, thumb.size(), handle),
                thumb);
            return;
        }
    }
    if (control == CC_GroupBox) {
        const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // Checkable group boxes are left to the base style. The label rect is widened by 8 pixels
        // at the sides and 2 at top and bottom, so the title caps surround the text.
        if (group && !(group->subControls & SC_GroupBoxCheckBox)) {
            const QRect frame = subControlRect(CC_GroupBox, group, SC_GroupBoxFrame, widget);
            DrawGroupFrame(painter, frame);
            if (!group->text.isEmpty()) {
                const QRect label = subControlRect(CC_GroupBox, group, SC_GroupBoxLabel, widget);
                DrawTitle(painter, label.adjusted(-8, -2, 8, 2), group->text, group->palette);
            }
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void ArthurStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (element == CE_DockWidgetTitle) {
        if (const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(option)) {
            DrawTitle(painter, dock->rect, dock->title, dock->palette);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize ArthurStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
        // Push buttons get a fixed height of 26; radio buttons are widened by the same 20-pixel
        // indent that SE_RadioButtonContents shifts their text by.
        result.setHeight(kButtonHeight);
        break;
    case CT_RadioButton:
        result.rwidth() += kRadioIndent;
        break;
    case CT_Slider: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // A slider's thickness is 27 pixels: its width when vertical, its height otherwise or when
        // the option is not a slider option.
        if (slider && slider->orientation == Qt::Vertical)
            result.setWidth(kSliderHeight);
        else
            result.setHeight(kSliderHeight);
        break;
    }
    default:
        break;
    }
    return result;
}

int ArthurStyle::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_SliderLength)
        return kSliderLength;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect ArthurStyle::subElementRect(
    SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_RadioButtonContents: {
        QRect rect = option->rect;
        rect.setLeft(rect.left() + kRadioIndent);
        return rect;
    }
    case SE_RadioButtonClickRect:
        // The whole widget takes clicks, not just the indicator and text.
        return widget ? widget->rect() : option->rect;
    default:
        break;
    }
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // Push buttons keep their contents clear of the rounded caps.
    if (qobject_cast<const QPushButton*>(widget))
        rect.adjust(kButtonInset, 0, -kButtonInset, 0);
    return rect;
}
