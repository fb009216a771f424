#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace vestrana {

// The microphone on the audio server: one record stream of 16-bit PCM with
// its own connection, run by the client library's thread from open() to
// close(). Ours rather than QAudioSource, so that the stream carries the
// app's name, icon, a role and a title in the mixer.
//
// Used from the thread it lives on. What it captures is kept until read();
// readyRead() and failed() are emitted on the library's thread, so they
// reach a receiver on another thread queued. readyRead() comes once for
// everything captured until the next read().
class PulseInput final : public QObject
{
    Q_OBJECT
public:
    explicit PulseInput(QObject *parent = nullptr);
    ~PulseInput() override;

    // Connects and starts capturing from `device` (a source name; the
    // server's default when empty); returns once the stream records or
    // failed, with the error text (empty on success).
    QString open(const QByteArray &device, int sampleRate, int channels);
    // Stops delivering (what has not been read is dropped), or starts again.
    void suspend();
    void resume();
    // Everything captured since the last read.
    QByteArray read();
    void close();

signals:
    void readyRead();
    // The stream or the connection failed after open() succeeded.
    void failed(const QString &error);

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, size_t bytes, void *self);
    void lost(const QString &error);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_opened = false;
    // Guarded by the library's lock.
    QByteArray m_captured;
    bool m_notified = false;
    bool m_suspended = false;
};


} // namespace vestrana
