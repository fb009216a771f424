#pragma once

#include "core/playback_commands.h"
#include "core/playback_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

// The latest published PlaybackState for the screens. Until the first state
// arrives it reports loading; readers then show their idle form.
class PlaybackStateHolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasState READ hasState NOTIFY stateChanged)
    Q_PROPERTY(vestrana::PlaybackState state READ state NOTIFY stateChanged)
    // Whether the window can be seen (WindowPresence); out of sight, a
    // publication that only moves the position is held until it can.
    Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY windowShownChanged)
    // What the buttons and keys may ask now (the desktop's controls read the same rule).
    Q_PROPERTY(vestrana::PlaybackCommands commands READ commands NOTIFY stateChanged)
public:
    // No default constructor: with one, Qt 6.4 makes QML its own second
    // instance instead of asking create() for the container's.
    explicit PlaybackStateHolder(QObject *parent) : QObject(parent) {}

    static PlaybackStateHolder *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool hasState() const { return m_hasState; }
    // The idle state while loading, so readers can bind without checks.
    PlaybackState state() const { return hasState() ? m_state : PlaybackState::idle(); }
    PlaybackCommands commands() const { return playbackCommands(state()); }

    // Every publication notifies, even one equal to the last, except one
    // that only moves the position while the window is hidden: the latest
    // of those notifies once the window shows again.
    void publish(const PlaybackState &state);

    bool windowShown() const { return m_windowShown; }
    void setWindowShown(bool shown);

signals:
    void stateChanged();
    void windowShownChanged();

private:
    PlaybackState m_state;
    bool m_hasState = false;
    bool m_windowShown = true;
    bool m_held = false; // a publication waits for the window
};

} // namespace vestrana
