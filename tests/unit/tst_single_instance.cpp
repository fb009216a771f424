#include "platform/single_instance.h"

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
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        SingleInstance second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"second"_qs));
        QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
        QTRY_COMPARE(raised.size(), 1);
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
        SingleInstance offline(QDBusConnection(u"not-connected"_qs));
        QCOMPARE(offline.claim(), SingleInstance::Role::Primary);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
