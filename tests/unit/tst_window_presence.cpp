// What counts as the window being seen, and what the state holder holds
// back while it is not.
#include "ui/playback_state_holder.h"
#include "ui/window_presence.h"

#include <QRasterWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace vestrana;
using namespace std::chrono;

class TestWindowPresence : public QObject
{
    Q_OBJECT

private slots:
    void followsTheWindow()
    {
        WindowPresence presence;
        // Without any window attached, presence reports shown.
        QVERIFY(presence.shown()); // nothing known to be hidden
        QSignalSpy changes(&presence, &WindowPresence::shownChanged);

        auto window = std::make_unique<QRasterWindow>();
        window->resize(200, 300);
        presence.setWindow(window.get());
        // Attaching a window that has not been shown yet switches presence to hidden and emits the
        // first change.
        QVERIFY(!presence.shown()); // not shown yet

        const struct {
            const char *step;
            std::function<void(QWindow &)> act;
            bool shown;
        } steps[] = {
            {"shown", [](QWindow &w) { w.show(); }, true},
            {"hidden", [](QWindow &w) { w.hide(); }, false},
            {"shown again", [](QWindow &w) { w.show(); }, true},
            {"minimised", [](QWindow &w) { w.showMinimized(); }, false},
            {"restored", [](QWindow &w) { w.showNormal(); }, true},
        };
        for (const auto &step : steps) {
            step.act(*window);
            // Visibility reaches presence through window events, so the state is polled.
            QTRY_VERIFY2(presence.shown() == step.shown, step.step);
            // The last signal's argument must match the new state, not merely be some change.
            QCOMPARE(changes.last().at(0).toBool(), step.shown);
        }
        // Every change once: the initial hidden state, then one per step.
        QCOMPARE(changes.size(), 1 + int(std::size(steps)));

        window.reset();
        // Once the window is destroyed, presence goes back to shown.
        QVERIFY(presence.shown());
    }

    void holderHoldsOnlyWhatMovesTheClockWhileHidden()
    {
        // The holder is created with a null parent.
        PlaybackStateHolder holder(nullptr);
        QSignalSpy changes(&holder, &PlaybackStateHolder::stateChanged);
        PlaybackState music;
        music.phase = PlaybackPhase::Music;
        music.isPlaying = true;
        music.totalDuration = 180s;
        const auto at = [music](seconds position, bool playing = true) {
            PlaybackState state = music;
            state.position = position;
            state.isPlaying = playing;
            return state;
        };

        holder.publish(at(1s));
        holder.publish(at(1s)); // shown, even an equal one notifies
        // While the window is shown, each publish notifies, even one equal to the previous state.
        QCOMPARE(changes.size(), 2);

        holder.setWindowShown(false);
        holder.publish(at(2s));
        holder.publish(at(3s));
        // While hidden, a change of position only is stored but not notified.
        QCOMPARE(changes.size(), 2);
        // The held state is still readable, at its latest position.
        QCOMPARE(holder.state().position, 3s);
        holder.publish(at(3s, false)); // paused: more than the clock moved
        QCOMPARE(changes.size(), 3);
        holder.publish(at(4s, true));
        // Resuming changes isPlaying, so it notifies even while hidden.
        QCOMPARE(changes.size(), 4);
        holder.publish(at(5s, true));
        // Back to a position-only change, which is held again.
        QCOMPARE(changes.size(), 4);

        holder.setWindowShown(true); // the held one, once
        QCOMPARE(changes.size(), 5);
        // Showing the window emits once with the latest held state, at 5s.
        QCOMPARE(holder.state().position, 5s);
        holder.setWindowShown(false);
        holder.setWindowShown(true); // nothing held
        // Nothing was published while hidden this time, so showing again emits nothing.
        QCOMPARE(changes.size(), 5);
    }
};

QTEST_MAIN(TestWindowPresence)
#include "tst_window_presence.moc"
