#pragma once

#include "audio/media_session_handler.h"
#include "desktop/media_session_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace vestrana {

class MediaSessionHandler;

// The desktop's now-playing entry over MPRIS 2 on the session bus.
class MprisMediaSession : public QObject, public MediaSessionService
{
    Q_OBJECT
public:
    static inline const QString busNamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString appId = QStringLiteral("ro.vestrana.Vestrana");

    explicit MprisMediaSession(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~MprisMediaSession() override;

    QString name() const override { return QStringLiteral("MprisMediaSession"); }
    std::optional<QString> initialize(const std::function<MediaSessionHandler *()> &handlerFactory) override;

    QString serviceName() const { return m_serviceName; }
    MediaSessionHandler *handler() const { return m_handler; }
    // The picture shown beside the entry: the app's installed icon, or none
    // when no icon file can be found.
    QUrl artUrl() const { return m_artUrl; }
    void setArtUrl(const QUrl &url) { m_artUrl = url; }
    // Where the step being shown stands now: playing moves it on between the
    // handler's updates, up to the step's length.
    std::chrono::microseconds position() const;

signals:
    // The desktop asked to show the app's window.
    void raiseRequested();

private:
    void emitPropertiesChanged(const QString &interface, const QVariantMap &changed);
    void emitChangedProperties();
    void onPlaybackStateChanged();
    void onItemChanged();
    void emitSeekedOnJump();

    friend class MprisPlayerAdaptor;
    QDBusConnection m_bus;
    QString m_serviceName;
    QPointer<MediaSessionHandler> m_handler;
    QVariantMap m_lastPlayerProps;
    QUrl m_artUrl;
    // The previous playback state and its step's length, to tell a jump
    // (a step started again, a new step) from playing on.
    std::optional<MediaPlaybackState> m_lastState;
    std::chrono::microseconds m_lastLength{};
};

class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisMediaSession *session);

private:
    MprisMediaSession *m_session;
public:

    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vestrana"); }
    QString desktopEntry() const { return MprisMediaSession::appId; }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit() {}
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    // The app's overall volume, which the desktop may set as well.
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ no)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit MprisPlayerAdaptor(MprisMediaSession *session);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canPlay() const;
    bool canPause() const;
    bool no() const { return false; }
    bool yes() const { return true; }

    // The current values of the properties that PropertiesChanged reports.
    QVariantMap changeableProperties() const;

public slots:
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

signals:
    void Seeked(qlonglong position);

private:
    MprisMediaSession *m_session;
};

} // namespace vestrana
