#include "ui/progress_indicator.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>
#include <cmath>

namespace vestrana {

namespace {

// Qt Quick marks an item that takes part in the accessibility tree by giving
// it an Accessible attached object, a child of the item.
QObject *accessibleAttached(const QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    }
    return nullptr;
}

class ProgressAccessible : public QAccessibleObject, public QAccessibleValueInterface
{
public:
    explicit ProgressAccessible(ProgressIndicator *item) : QAccessibleObject(item) {}

    ProgressIndicator *item() const { return static_cast<ProgressIndicator *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QWindow *window() const override { return item()->window(); }

    // The same parent Qt Quick's own items report: the nearest ancestor that
    // takes part in the tree, or the window at the top.
    QAccessibleInterface *parent() const override
    {
        QQuickItem *p = item()->parentItem();
        QQuickWindow *win = item()->window();
        while (p && !accessibleAttached(p) && !(win && p == win->contentItem()))
            p = p->parentItem();
        if (!p)
            return nullptr;
        if (win && p == win->contentItem())
            return QAccessible::queryAccessibleInterface(win);
        return QAccessible::queryAccessibleInterface(p);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const QObject *attached = accessibleAttached(item());
        if (!attached)
            return {};
        if (t == QAccessible::Name)
            return attached->property("name").toString();
        if (t == QAccessible::Description)
            return attached->property("description").toString();
        if (t == QAccessible::Value)
            return QString::number(item()->value());
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const bool shown = item()->isVisible() && item()->window() && item()->window()->isVisible();
        s.invisible = !shown;
        s.offscreen = !shown;
        return s;
    }
    QRect rect() const override
    {
        const QQuickItem *it = item();
        if (!it->window())
            return {};
        const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        const QPoint topLeft = it->window()->mapToGlobal(scene.topLeft().toPoint());
        return QRect(topLeft, scene.size().toSize());
    }

    QVariant currentValue() const override { return item()->value(); }
    void setCurrentValue(const QVariant &) override {} // a progress bar is only read
    QVariant maximumValue() const override { return item()->maximumValue(); }
    QVariant minimumValue() const override { return item()->minimumValue(); }
    QVariant minimumStepSize() const override { return 1.0; }
};

QAccessibleInterface *progressFactory(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(ProgressIndicator::staticMetaObject.className()))
        return new ProgressAccessible(static_cast<ProgressIndicator *>(object));
    return nullptr;
}

} // namespace

ProgressIndicator::ProgressIndicator(QQuickItem *parent) : QQuickItem(parent)
{
    // Factories installed later are asked first; Qt Quick's own is in place
    // by the time any item exists, so this one comes after it.
    static const bool installed = [] {
        QAccessible::installFactory(progressFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ProgressIndicator::setValue(double value)
{
    if (value == m_value)
        return;
    // Screen readers hear whole seconds, not every position report.
    const bool wholeStep = std::floor(value) != std::floor(m_value);
    m_value = value;
    emit valueChanged();
    if (wholeStep && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
}

void ProgressIndicator::setMaximumValue(double maximum)
{
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    emit maximumValueChanged();
}

} // namespace vestrana
