#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// Whether anyone can see a window: shown, not minimised, and exposed. A
// window unmapped, covered by a locked or blanked screen, or one whose
// compositor stopped sending frame callbacks (a phone's screen going dark)
// is reported unexposed by Qt, and counts as hidden here.
class WindowPresence : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    explicit WindowPresence(QObject *parent = nullptr);
    ~WindowPresence() override;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    // True while no window is set: nothing is known to be hidden.
    bool shown() const { return m_shown; }

signals:
    void windowChanged();
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<QWindow> m_window;
    bool m_shown = true;
};

} // namespace vestrana
