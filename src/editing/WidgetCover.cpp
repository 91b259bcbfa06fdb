/*
 * Computes how much of a widget's rectangle stays in sight within its top-level window. It starts
 * from the rectangle in window coordinates and subtracts the area of each covering widget. Those
 * are the widget's own children and the siblings after it and after each of its ancestors; each
 * one is recorded even when hidden. The ancestors' rectangles then clip what remains.
 */
#include "editing/WidgetCover.h"

#include <QWidget>

namespace {

// Takes from `visible` the rectangles of `coverer` and what it holds when shown.
void Subtract(QRegion& visible, QWidget* coverer, const QWidget* window)
{
    if (!coverer->isVisible() || coverer->isWindow())
        return;
    const QRect rect(coverer->mapTo(window, QPoint(0, 0)), coverer->size());
    // A widget with a mask takes away only the mask, moved to the widget's place in the window.
    visible -= coverer->mask().isEmpty() ? QRegion(rect)
                                         : coverer->mask().translated(rect.topLeft());
}

} // namespace

WidgetCover UncoveredPart(const QWidget* widget, const QRect& rect)
{
    WidgetCover cover;
    const QWidget* window = widget->window();
    cover.visible = QRect(widget->mapTo(window, rect.topLeft()), rect.size());
    const auto consider = [&](QObject* object) {
        auto* coverer = qobject_cast<QWidget*>(object);
        if (!coverer || coverer->isWindow())
            return;
        cover.coverers.append(coverer);
        Subtract(cover.visible, coverer, window);
    };
    for (QObject* child : widget->children())
        consider(child);
    // Later children of a parent are stacked above the earlier ones.
    for (const QWidget* below = widget; below != window && below->parentWidget();
         below = below->parentWidget()) {
        const QObjectList& siblings = below->parentWidget()->children();
        // Starts at the sibling after `below`; the earlier ones lie beneath it.
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(below)) + 1; i < siblings.size(); ++i)
            consider(siblings[i]);
    }
    // The parents clip their children too.
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        cover.visible &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return cover;
}
