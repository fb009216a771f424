/*
 * Checks SingleInstance on the session bus. The first claim becomes Primary. A later claim from
 * another connection becomes Secondary and makes the primary emit activationRequested, plus
 * actionRequested when an action is passed. Separately named connections stand in for separate
 * processes. The token cases set the environment only around the second claim, then read the
 * forwarded platform data and the static activationToken's choice between its two keys. The last
 * cases cover the name being freed when the primary is destroyed, and an unconnected bus making
 * the claim Primary.
 */
#include "desktop/single_instance.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

using namespace vestrana;

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondLaunchRaisesTheFirst()
    {
        // Two connections stand for two processes on the same session bus.
        SingleInstance first(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"first"_qs));
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        // The spy is attached after the first claim, so it counts only requests from later
        // launches.
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        SingleInstance second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"second"_qs));
        QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
        // The count is polled, because the request reaches the first instance through the bus and
        // may arrive after claim returns.
        QTRY_COMPARE(raised.size(), 1);
    }

    // A launch that asks for an action (--start-session) raises the first and asks it for the action.
    void secondLaunchPassesItsAction()
    {
        SingleInstance first(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"first"_qs));
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        QSignalSpy actions(&first, &SingleInstance::actionRequested);

        SingleInstance second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"second"_qs));
        QCOMPARE(second.claim(u"start-session"_qs), SingleInstance::Role::Secondary);
        QTRY_COMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0).at(0).toString(), u"start-session"_qs);
        // The action is accompanied by exactly one activation, not a replacement for it.
        QCOMPARE(raised.size(), 1);
    }

    // The second launch's token reaches the first in Activate's platform data.
    void activationTokenIsForwarded_data()
    {
        QTest::addColumn<QByteArray>("activationToken");
        QTest::addColumn<QByteArray>("startupId");
        QTest::addColumn<QString>("used");
        QTest::newRow("both: the activation token wins") << QByteArray("tok-1") << QByteArray("sid-1") << u"tok-1"_qs;
        QTest::newRow("startup id only") << QByteArray() << QByteArray("sid-2") << u"sid-2"_qs;
        QTest::newRow("neither") << QByteArray() << QByteArray() << QString();
    }

    void activationTokenIsForwarded()
    {
        QFETCH(QByteArray, activationToken);
        QFETCH(QByteArray, startupId);
        QFETCH(QString, used);

        SingleInstance first(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"tok-first"_qs));
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        // An empty value unsets the variable instead of setting it to empty, so the "neither" row
        // runs with both variables absent.
        const auto setOrUnset = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        setOrUnset("XDG_ACTIVATION_TOKEN", activationToken);
        setOrUnset("DESKTOP_STARTUP_ID", startupId);
        SingleInstance second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"tok-second"_qs));
        QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
        // Both are cleared right after the second claim so later tests do not inherit them. The
        // tokens must therefore have been read during claim.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");

        QTRY_COMPARE(raised.size(), 1);
        const auto data = raised.at(0).at(0).toMap();
        // Both raw values are forwarded under their own keys. An unset variable arrives as an
        // empty string.
        QCOMPARE(data.value(u"activation-token"_qs).toString(), QString::fromUtf8(activationToken));
        QCOMPARE(data.value(u"desktop-startup-id"_qs).toString(), QString::fromUtf8(startupId));
        QCOMPARE(SingleInstance::activationToken(data), used);
    }

    void badPlatformDataGivesNoToken()
    {
        // A non-string value yields no token, and an empty activation token falls back to the
        // startup id.
        QCOMPARE(SingleInstance::activationToken({{u"activation-token"_qs, 42}}), QString());
        QCOMPARE(SingleInstance::activationToken({{u"activation-token"_qs, QString()},
                                                  {u"desktop-startup-id"_qs, u"sid"_qs}}),
                 u"sid"_qs);
    }

    void nameIsFreeAgainAfterTheFirstQuits()
    {
        {
            SingleInstance first(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"a"_qs));
            QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        }
        SingleInstance next(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"b"_qs));
        QCOMPARE(next.claim(), SingleInstance::Role::Primary);
    }

    void withoutABusEveryLaunchRuns()
    {
        // A named connection that was never opened is not connected, and its claim still comes
        // back Primary.
        SingleInstance offline(QDBusConnection(u"not-connected"_qs));
        QCOMPARE(offline.claim(), SingleInstance::Role::Primary);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
