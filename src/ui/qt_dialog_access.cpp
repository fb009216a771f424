#include "ui/qt_dialog_access.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcQtDialogAccess, "QtDialogAccess")

namespace vestrana {

namespace {

// Where Qt keeps the QML of its own controls and dialogs.
bool madeByQt(const QQmlContext *context)
{
    const QUrl url = context->baseUrl();
    return url.scheme() == QLatin1String("qrc") && url.path().startsWith(QLatin1String("/qt-project.org/imports/"));
}

// The folder bar names the button that leads one folder up as its upButton.
bool isUpButton(const QQuickItem *control)
{
    for (const QQuickItem *item = control->parentItem(); item; item = item->parentItem()) {
        const QVariant up = item->property("upButton");
        if (up.isValid())
            return up.value<QQuickItem *>() == control;
    }
    return false;
}

} // namespace

QtDialogAccess::QtDialogAccess(QObject *parent) : QObject(parent) {}

void QtDialogAccess::watch(QQuickItem *root)
{
    if (root)
        track(root);
}

void QtDialogAccess::visit(QQuickItem *item)
{
    // The app's own items answer a screen reader themselves: their subtrees
    // (every sheet's content) are left alone.
    const QQmlContext *context = qmlContext(item);
    if ((context && !madeByQt(context)) || m_watched.contains(item))
        return;
    // A popup's item is a child object of its popup.
    if (item->parent() && item->parent()->inherits("QQuickFileDialogImpl") && item->parentItem()) {
        fillWindow(item->parent(), item->parentItem());
        fitFooter(item->parent());
    }
    if (context && item->inherits("QQuickAbstractButton"))
        wire(item);
    track(item);
}

void QtDialogAccess::track(QQuickItem *item)
{
    if (m_watched.contains(item))
        return;
    m_watched.insert(item);
    connect(item, &QObject::destroyed, this, [this, item] { m_watched.remove(item); });
    connect(item, &QQuickItem::childrenChanged, this, [this, item] {
        for (QQuickItem *child : item->childItems())
            visit(child);
    });
    for (QQuickItem *child : item->childItems())
        visit(child);
}

void QtDialogAccess::fillWindow(QObject *chooser, QQuickItem *overlay)
{
    // Qt keeps it centred in the overlay: at the overlay's size, that is its corner.
    const auto fill = [chooser, overlay] {
        chooser->setProperty("width", overlay->width());
        chooser->setProperty("height", overlay->height());
    };
    fill();
    connect(overlay, &QQuickItem::widthChanged, chooser, fill);
    connect(overlay, &QQuickItem::heightChanged, chooser, fill);
}

bool QtDialogAccess::drawnInWindow(QObject *dialog) const
{
    // Qt makes its own chooser a child of the window, not of the dialog that
    // asked for it; it carries that dialog's title.
    const auto *window = dialog ? dialog->property("parentWindow").value<QWindow *>() : nullptr;
    if (!window)
        return false;
    const QVariant title = dialog->property("title");
    const QList<QObject *> parts = window->findChildren<QObject *>();
    return std::any_of(parts.cbegin(), parts.cend(), [&title](const QObject *part) {
        return part->inherits("QQuickFileDialogImpl") && part->property("title") == title;
    });
}

void QtDialogAccess::fitFooter(QObject *chooser)
{
    // Qt's footer is a grid of three columns: the name's label and field over
    // the filter's label, its list and the buttons. The buttons' column takes
    // the field's room in a narrow window and runs past its edge. Two columns,
    // the buttons on a row of their own at the right, fit any width.
    auto *footer = chooser->property("footer").value<QQuickItem *>();
    QQuickItem *buttons = nullptr;
    const QList<QQuickItem *> parts = footer ? footer->findChildren<QQuickItem *>() : QList<QQuickItem *>();
    for (QQuickItem *item : parts) {
        if (item->inherits("QQuickDialogButtonBox"))
            buttons = item;
    }
    QQuickItem *grid = buttons ? buttons->parentItem() : nullptr;
    if (!grid || !grid->inherits("QQuickGridLayout")) {
        qCWarning(lcQtDialogAccess) << "Failed to lay out the file chooser: no grid of buttons in" << footer;
        return;
    }
    if (grid->property("columns").toInt() == 2)
        return;
    const auto set = [](QQuickItem *item, const char *name, const QVariant &value) {
        if (!QQmlProperty::write(item, QString::fromLatin1(name), value, qmlContext(item)))
            qCWarning(lcQtDialogAccess) << "Failed to lay out the file chooser: cannot set" << name << "on" << item;
    };
    for (QQuickItem *item : grid->childItems()) {
        if (item->inherits("QQuickTextField") || item->inherits("QQuickComboBox"))
            set(item, "Layout.rightMargin", 20);
        // Qt takes a typed name only when the field loses the focus; a screen
        // reader's press of "Salvează" leaves it there and saved under the
        // name shown before. Each edit names the file at once.
        if (item->inherits("QQuickTextField"))
            connect(item, SIGNAL(textEdited()), this, SLOT(nameEdited()), Qt::UniqueConnection);
    }
    set(buttons, "Layout.row", 2);
    set(buttons, "Layout.column", 0);
    set(buttons, "Layout.columnSpan", 2);
    set(buttons, "Layout.alignment", int(Qt::AlignRight | Qt::AlignVCenter));
    grid->setProperty("columns", 2);
}

void QtDialogAccess::wire(QQuickItem *control)
{
    const QQmlProperty action(control, QStringLiteral("Accessible.onPressAction"), qmlContext(control));
    if (action.type() != QQmlProperty::SignalProperty || !action.object()) {
        qCWarning(lcQtDialogAccess) << "Failed to reach the press action of" << control << ": no Accessible attached";
        return;
    }
    // A file row is named by nothing but its labels: give it its file's name.
    const QVariant fileName = control->property("fileName");
    if (fileName.isValid())
        QQmlProperty::write(control, QStringLiteral("Accessible.name"), fileName, qmlContext(control));
    // The folder bar's up button shows only an arrow.
    else if (isUpButton(control))
        QQmlProperty::write(control, QStringLiteral("Accessible.name"), QStringLiteral("Dosarul părinte"),
                            qmlContext(control));
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("press()"));
    connect(action.object(), action.method(), this, slot, Qt::UniqueConnection);
}

void QtDialogAccess::nameEdited()
{
    QObject *field = sender();
    QObject *chooser = field;
    while (chooser && !chooser->inherits("QQuickFileDialogImpl"))
        chooser = chooser->parent();
    if (!chooser || !chooser->setProperty("fileName", field->property("text")))
        qCWarning(lcQtDialogAccess) << "Failed to take the typed file name from" << field << ": no chooser to give it";
}

void QtDialogAccess::press()
{
    QObject *control = sender() ? sender()->parent() : nullptr;
    if (!control)
        return;
    // Qt 6.4's buttons have no invokable click(): clicked() is what a click
    // ends in, and what the button box, the folder bar and the file rows
    // answer (a row becomes the chosen one, as under the pointer).
    if (!QMetaObject::invokeMethod(control, "clicked"))
        qCWarning(lcQtDialogAccess) << "Failed to press" << control << ": it has no clicked()";
}

} // namespace vestrana
