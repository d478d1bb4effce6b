#pragma once
// Finds what a user would see as a broken form: among the shown widgets placed by a layout, one
// that overlaps a sibling, reaches past its parent, or is smaller than its minimum size (its
// text or frame cut off).

#include <QLayout>
#include <QStringList>
#include <QWidget>

namespace layout_faults {

inline QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// The widgets a layout places, also through its nested layouts.
inline void placedBy(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out << w;
        else if (QLayout* inner = item->layout())
            placedBy(inner, out);
    }
}

// The smallest size the widget's layout would give it (an explicit minimum wins per direction).
inline QSize smallestSize(const QWidget* w)
{
    QSize least = w->minimumSizeHint();
    if (w->minimumWidth() > 0)
        least.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0)
        least.setHeight(w->minimumHeight());
    return least;
}

} // namespace layout_faults

// One line per fault under root; empty when the shown form holds together.
inline QStringList layoutFaults(QWidget* root)
{
    using namespace layout_faults;
    QStringList faults;
    QList<QWidget*> parents{root};
    parents << root->findChildren<QWidget*>();
    for (QWidget* parent : parents) {
        if (!parent->isVisible() || !parent->layout())
            continue;
        QList<QWidget*> placed;
        placedBy(parent->layout(), placed);
        QList<QWidget*> shown;
        for (QWidget* w : placed)
            if (w->isVisibleTo(parent) && !w->isWindow())
                shown << w;
        for (int i = 0; i < shown.size(); ++i) {
            QWidget* w = shown[i];
            const QSize least = smallestSize(w);
            if (!parent->rect().contains(w->geometry()))
                faults << QString("%1 reaches past %2").arg(nameOf(w), nameOf(parent));
            if (least.isValid() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored &&
                (w->width() < least.width() || w->height() < least.height()))
                faults << QString("%1 is %2x%3, less than its %4x%5")
                              .arg(nameOf(w))
                              .arg(w->width())
                              .arg(w->height())
                              .arg(least.width())
                              .arg(least.height());
            for (int j = i + 1; j < shown.size(); ++j)
                if (w->geometry().intersects(shown[j]->geometry()))
                    faults << QString("%1 overlaps %2").arg(nameOf(w), nameOf(shown[j]));
        }
    }
    return faults;
}
