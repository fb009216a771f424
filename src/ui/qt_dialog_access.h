#pragma once

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vestrana {

// The file choosers Qt 6.4 draws itself (where no desktop portal offers one)
// ignore a screen reader's press: their buttons' press action does nothing and
// their file rows offer none. This makes both answer it as a click does, for
// every such control under the watched item, now and as they are made.
// It also makes each chooser fill the window, as the app's own sheets and
// dialogs do: Qt 6.4 tells a screen reader every position inside a dialog
// from the dialog's corner as if it were the window's, so a chooser centred
// at its own size would report each of its controls in the wrong place.
// Filling a narrow window, its footer is laid out again so that the name
// field keeps its room and the buttons stay inside.
class QtDialogAccess : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit QtDialogAccess(QObject *parent = nullptr);

    // Watches root (the window's overlay, where Qt puts its dialogs) and what
    // is added under it. Watching it again costs nothing.
    Q_INVOKABLE void watch(QQuickItem *root);

    // Whether Qt draws dialog (a FileDialog) inside its window because no
    // desktop chooser answered (the desktop's own asks before replacing a file).
    Q_INVOKABLE bool drawnInWindow(QObject *dialog) const;

private slots:
    // From a control's Accessible attached object, whose parent is the control.
    void press();
    // From the chooser's name field, as the user types.
    void nameEdited();

private:
    void visit(QQuickItem *item);
    void track(QQuickItem *item);
    void wire(QQuickItem *control);
    void fillWindow(QObject *chooser, QQuickItem *overlay);
    void fitFooter(QObject *chooser);

    QSet<QQuickItem *> m_watched;
};

} // namespace vestrana
