#include "ui/focus_order.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace focusorder {

namespace {

constexpr char kHoldsTab[] = "holdsTab";
// Room kept around a control scrolled into view, so its frame shows too.
constexpr int kScrollMargin = 16;

bool isStop(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.isEnabled() && !widget.focusProxy();
}

// The shown children of parent in reading order: sorted by their tops,
// the ones that begin above the vertical middle of a row's first child
// join that row, and a row goes from left to right.
QList<QWidget *> readingOrder(const QWidget &parent)
{
    QList<QWidget *> children;
    for (QObject *object : parent.children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !child->isHidden())
            children.append(child);
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    QList<QWidget *> ordered;
    for (qsizetype first = 0; first < children.size();) {
        const QRect head = children.at(first)->geometry();
        const int middle = head.top() + head.height() / 2;
        qsizetype end = first + 1;
        while (end < children.size() && children.at(end)->y() < middle)
            ++end;
        QList<QWidget *> row = children.mid(first, end - first);
        std::stable_sort(row.begin(), row.end(), [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        ordered += row;
        first = end;
    }
    return ordered;
}

void collect(const QWidget &parent, QList<QWidget *> &found)
{
    for (QWidget *child : readingOrder(parent)) {
        if (isStop(*child))
            found.append(child);
        collect(*child, found);
    }
}

// The layer over root that keeps Tab, if one shows: the one on top.
QWidget *holdingLayer(QWidget &root)
{
    const QObjectList &children = root.children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *child = qobject_cast<QWidget *>(*it);
        if (child && !child->isHidden() && child->property(kHoldsTab).toBool())
            return child;
    }
    return nullptr;
}

// Every scrolling page around the control shows it, the innermost first.
void scrollIntoView(QWidget &control)
{
    for (QWidget *outer = control.parentWidget(); outer; outer = outer->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(outer); area && area->widget()
            && area->widget()->isAncestorOf(&control))
            area->ensureWidgetVisible(&control, kScrollMargin, kScrollMargin);
    }
}

} // namespace

QList<QWidget *> stops(const QWidget &root)
{
    QList<QWidget *> found;
    collect(root, found);
    return found;
}

bool moveFocus(QWidget &root, bool forward)
{
    QWidget *layer = holdingLayer(root);
    const QList<QWidget *> all = stops(layer ? *layer : root);
    if (all.isEmpty())
        return false;
    // The focused control, or the stop it lies in (a field's own button
    // that takes no Tab, say).
    qsizetype at = -1;
    for (QWidget *widget = QApplication::focusWidget(); widget && at < 0 && widget != &root;
         widget = widget->parentWidget())
        at = all.indexOf(widget);
    const qsizetype count = all.size();
    const qsizetype next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
    QWidget *target = all.at(next);
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollIntoView(*target);
    return true;
}

void holdTab(QWidget &layer)
{
    layer.setProperty(kHoldsTab, true);
}

} // namespace focusorder
