/*
 * Tests the microphone choice as InputDeviceNotifier, RecordingService and the preferences store
 * share it, using a fake recorder and a fake store. Rig builds the three in member order; the
 * stored value reaches the store and then the service before the notifier exists, as at real
 * start-up. nextTakeInput learns which input a take would use by starting one and cancelling it,
 * then reading the fake recorder's last configuration. Cases cover reading the stored value, when
 * a choice is offered, choosing and clearing, keeping an unplugged choice, refusing unlisted ids,
 * and start-up through ProviderContainer.
 */
#include "app/entries.h"
#include "app/provider_container.h"
#include "audio/recording_service.h"
#include "ui/input_device_notifier.h"
#include "ui/session_config_notifier.h"
#include "fake_audio_recorder.h"
#include "fake_preferences_store.h"
#include "log_capture.h"
#include "queued_events.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;

// The microphone choice: what is stored, what is offered, and the input the
// next take is started with.
class TestInputDevice : public QObject
{
    Q_OBJECT

    struct Rig {
        // Declared first so it exists before the service, whose folder callback reads its path,
        // and is destroyed after it.
        QTemporaryDir folder;
        test::FakePreferencesStore store;
        // Kept as a raw pointer after the service takes ownership through unique_ptr, so tests can
        // set its devices and read its last configuration.
        test::FakeAudioRecorder *recorder;
        RecordingService service;
        InputDeviceNotifier notifier;

        // Members are built in declaration order, so seed runs inside the notifier's initializer,
        // after the service exists and before the notifier is constructed.
        explicit Rig(const QList<AudioRecorder::InputDevice> &devices, const QString &stored = {})
            : recorder(new test::FakeAudioRecorder)
            , service(std::unique_ptr<AudioRecorder>(recorder), [this] { return folder.path(); })
            , notifier(&seed(service, store, stored), &store)
        {
            recorder->devices = devices;
            notifier.refresh();
            // The device list may arrive after refresh returns, so this waits until the notifier
            // holds all of it.
            QTRY_COMPARE(notifier.state().devices.size(), devices.size());
        }
        static RecordingService &seed(RecordingService &service, test::FakePreferencesStore &store,
                                      const QString &stored)
        {
            // An empty stored value leaves the key absent, which reads as the default input.
            if (!stored.isEmpty())
                store.values.insert(PrefKeys::recordingInputDevice, stored);
            service.setInputDevice(InputDeviceNotifier::storedChoice(store).toUtf8());
            return service;
        }
        // The input a take started now records from ("" for the default).
        QByteArray nextTakeInput()
        {
            // An empty optional means no answer yet. An empty string means the take started.
            std::optional<QString> error;
            service.startRecording(folder.filePath(u"take.m4a"_qs), [&](const QString &e) { error = e; });
            // Returns marker texts instead of failing, so a take that never starts shows up in the
            // caller's comparison.
            if (!QTest::qWaitFor([&] { return error.has_value(); }) || !error->isEmpty() || !recorder->lastConfig)
                return "(no take)";
            bool cancelled = false;
            service.cancelRecording(folder.filePath(u"take.m4a"_qs), [&] { cancelled = true; });
            if (!QTest::qWaitFor([&] { return cancelled; }))
                return "(not cancelled)";
            // The recorder records an empty device id when the default input is used.
            return recorder->lastConfig->inputDevice;
        }
    };

    const QList<AudioRecorder::InputDevice> twoInputs{{"alsa_input.usb", u"USB Microphone"_qs},
                                                      {"alsa_input.pci", u"Built-in Audio"_qs}};

private slots:
    void storedChoice_data()
    {
        // An invalid QVariant means the key is not stored at all.
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("logged");
        QTest::newRow("absent: the default") << QVariant() << QString() << false;
        QTest::newRow("a device id") << QVariant(u"alsa_input.usb"_qs) << u"alsa_input.usb"_qs << false;
        // A value that is not a string, or is 5000 characters long, reads as the default and logs
        // one line.
        QTest::newRow("a number") << QVariant(qint64(3)) << QString() << true;
        QTest::newRow("far too long") << QVariant(QString(5000, u'x')) << QString() << true;
    }
    void storedChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, choice);
        QFETCH(bool, logged);
        test::FakePreferencesStore store;
        if (stored.isValid())
            store.values.insert(PrefKeys::recordingInputDevice, stored);
        test::LogCapture log;
        QCOMPARE(InputDeviceNotifier::storedChoice(store), choice);
        QCOMPARE(log.lines(u"InputDeviceNotifier"_qs).size(), logged ? 1 : 0);
        QCOMPARE(store.values.value(PrefKeys::recordingInputDevice), stored); // never rewritten by reading
    }

    // A choice is offered only when there are two inputs or more.
    void offeredWithMoreThanOneInput_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("offered");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
    }
    void offeredWithMoreThanOneInput()
    {
        QFETCH(int, count);
        QFETCH(bool, offered);
        // mid takes the first count entries, so the USB microphone is listed first whenever any
        // input is.
        Rig rig(twoInputs.mid(0, count));
        QCOMPARE(rig.notifier.state().offered(), offered);
        if (count > 0) {
            const QVariantMap first = rig.notifier.state().devices.first().toMap();
            QCOMPARE(first.value(u"id"_qs).toString(), u"alsa_input.usb"_qs);
            QCOMPARE(first.value(u"name"_qs).toString(), u"USB Microphone"_qs);
        }
    }

    // A listed device is recorded from, stored, and chosen again after a
    // restart; the default removes the key.
    void choiceIsUsedAndKept()
    {
        Rig rig(twoInputs);
        // Before any choice the take uses the default input, shown as an empty id.
        QCOMPARE(rig.nextTakeInput(), QByteArray());
        QSignalSpy changed(&rig.notifier, &InputDeviceNotifier::stateChanged);
        rig.notifier.choose(u"alsa_input.pci"_qs);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig.notifier.state().activeId(), u"alsa_input.pci"_qs);
        QCOMPARE(rig.nextTakeInput(), QByteArray("alsa_input.pci"));
        // The write to the store may come later than the choice, hence the retrying comparison.
        QTRY_COMPARE(rig.store.values.value(PrefKeys::recordingInputDevice), QVariant(u"alsa_input.pci"_qs));

        // A second Rig seeded with the stored value plays the part of a restart.
        Rig restarted(twoInputs, rig.store.values.value(PrefKeys::recordingInputDevice).toString());
        QCOMPARE(restarted.notifier.state().chosenId, u"alsa_input.pci"_qs);
        QCOMPARE(restarted.nextTakeInput(), QByteArray("alsa_input.pci"));

        restarted.notifier.choose(QString());
        QCOMPARE(restarted.nextTakeInput(), QByteArray());
        // A write-log entry of "-" plus the key records that the key was removed.
        QTRY_VERIFY(restarted.store.writeLog.contains(u"-"_qs + PrefKeys::recordingInputDevice));
        QVERIFY(!restarted.store.values.contains(PrefKeys::recordingInputDevice));
    }

    // An unplugged device stays chosen (and is asked for), while the dialog
    // shows the default; it is active again once it is back.
    void absentChoiceIsKept()
    {
        // Only the built-in input is plugged in, while the USB one is stored.
        Rig rig(twoInputs.mid(1), u"alsa_input.usb"_qs);
        QCOMPARE(rig.notifier.state().chosenId, u"alsa_input.usb"_qs);
        QCOMPARE(rig.notifier.state().activeId(), QString());
        QCOMPARE(rig.nextTakeInput(), QByteArray("alsa_input.usb")); // the recorder falls back itself

        rig.recorder->devices = twoInputs;
        rig.notifier.refresh();
        QTRY_COMPARE(rig.notifier.state().activeId(), u"alsa_input.usb"_qs);
        // Neither refreshing nor the device coming back rewrites the stored choice.
        QVERIFY(rig.store.writeLog.isEmpty());
    }

    // Only a listed device can be chosen: nothing changes, nothing is stored.
    void unlistedIdIsRefused()
    {
        Rig rig(twoInputs);
        test::LogCapture log;
        QSignalSpy changed(&rig.notifier, &InputDeviceNotifier::stateChanged);
        rig.notifier.choose(u"../../etc/passwd"_qs);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(rig.nextTakeInput(), QByteArray());
        QCOMPARE(log.lines(u"InputDeviceNotifier"_qs).size(), 1);
        // Lets any deferred write run, so an empty write log proves nothing was stored.
        test::processQueuedEvents();
        QVERIFY(rig.store.writeLog.isEmpty());
    }

    // At start-up the recording service records from the stored choice
    // before anything has asked for the list.
    void startUpHandsTheStoredChoiceToTheService()
    {
        test::FakePreferencesStore store;
        store.values.insert(PrefKeys::recordingInputDevice, u"alsa_input.usb"_qs);
        ProviderContainer container;
        // The container uses the test's store without owning it.
        container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
        // The service already has the stored device when it is first read, before anything reads
        // inputDeviceProvider.
        QCOMPARE(container.read(recordingServiceProvider)->inputDevice(), QByteArray("alsa_input.usb"));
        QCOMPARE(container.read(inputDeviceProvider)->state().chosenId, u"alsa_input.usb"_qs);
    }
};

QTEST_GUILESS_MAIN(TestInputDevice)

#include "tst_input_device.moc"
