#pragma once

#include "audio/backend/playback_pipeline.h"
#include "audio/backend/pulse_output.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vestrana {

// The player's sound side: the pipeline fed to the output on the audio
// thread. Its commands are called from the player's thread and return at
// once; what it finds out later comes as Events, called on the audio thread
// (they must only post to the player). Every source is tagged with the
// player's generation, and so is every event, so the player can drop the
// events of a source it has since replaced.
class PlaybackEngine final : private PulseOutput::Listener
{
public:
    using microseconds = std::chrono::microseconds;
    struct Events {
        // The source set by load() can be played (empty) or not (why).
        std::function<void(quint64 generation, const QString &error)> loaded;
        std::function<void(quint64 generation, microseconds position)> position;
        // The source's last frame has been heard.
        std::function<void(quint64 generation, microseconds length)> completed;
        // The sound stopped: the output failed to open or was lost.
        std::function<void(quint64 generation, const QString &error, microseconds position)> failed;
        // The source ended early on a decoding failure (completion follows).
        std::function<void(quint64 generation, const QString &error)> sourceFailed;
        // The server asks the output to fall silent (a call), or lets it go;
        // an output closed while held is let go with it.
        std::function<void(bool interrupted)> interrupted;
    };

    explicit PlaybackEngine(Events events);
    ~PlaybackEngine() override;

    // Drops the previous source (its unheard sound stops unless it was heard
    // to its end) and sets the next one, paused; with a source, checks that
    // there is an output to play it on and reports `loaded`.
    void load(quint64 generation, std::unique_ptr<SampleSource> source);
    void play(quint64 generation);
    // Returns the heard position within the source.
    microseconds pause();
    void stop();
    void setVolume(double volume);
    void setMediaName(const QString &name);
    // Nobody watches: the output keeps about two seconds queued, filled in
    // large writes, and no positions are reported, so the audio thread and
    // the player's own thread sleep between them. Pause, stop and volume act
    // at once all the same. Turned off, the queue plays down to its usual
    // length (no gap) and a position is reported at once.
    void setDeepBuffer(bool deep);
    // The heard position within the source of `generation`, as of the audio
    // thread's last look (at most one position report old, ~200 ms).
    microseconds position(quint64 generation) const;

private:
    void outputProbed(const QString &error) override;
    void outputStarted() override;
    void outputWritable() override;
    void outputTimer() override;
    void outputFailed(const QString &error) override;
    void outputInterrupted(bool interrupted) override;

    qint64 heard();
    void fill();
    // Arms the timer for what comes next: a position report, the end of the
    // source drawing near, or the close of an idle output.
    void scheduleTimer(qint64 heard);
    void armTimer(int ms);
    void closeOutput(bool keepUnheard);
    void publishPosition(qint64 heard);
    void endInterruption();

    Events m_events;
    // Declared before the output: the output's thread uses them until it stops.
    PlaybackPipeline m_pipeline;
    std::vector<float> m_buffer;
    quint64 m_generation = 0;
    quint64 m_probeGeneration = 0;
    bool m_playing = false;   // the source should sound
    bool m_completed = false; // the source was heard to its end
    bool m_interrupted = false; // the server holds the open output (a call)
    bool m_deep = false;      // nobody watches: deep buffer, no position reports
    bool m_timerArmed = false;
    qint64 m_streamBase = 0;  // the timeline frame the open stream started at
    qint64 m_lastHeard = 0;
    QElapsedTimer m_sincePosition;
    QElapsedTimer m_sinceIdle; // closes an output left with nothing to play

    mutable QMutex m_snapshotMutex;
    quint64 m_snapshotGeneration = 0;
    microseconds m_snapshotPosition{0};

    PulseOutput m_output;
};

} // namespace vestrana
