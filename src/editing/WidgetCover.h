#pragma once

// What of a widget's rectangle other widgets of its window leave in sight: its own visible
// children and the visible widgets stacked above it or above any of its parents. A window of our
// own laid over the widget must leave those widgets visible.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QRegion>

class QWidget;

struct WidgetCover
{
    // The part of `rect` (the widget's coordinates) left in sight, in the coordinates of the
    // widget's top-level window.
    QRegion visible;
    // Every widget that can come over the rectangle, shown or not: the widget's children and the
    // widgets stacked above it and its parents (their moves change `visible`).
    QList<QPointer<QWidget>> coverers;
};

WidgetCover UncoveredPart(const QWidget* widget, const QRect& rect);
