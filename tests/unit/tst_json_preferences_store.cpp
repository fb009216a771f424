#include "platform/json_preferences_store.h"
#include "services/preferences_service.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

// The preferences file on disk: typed values, crash-safe writes, unreadable files kept aside.
class TestJsonPreferencesStore : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(u"config/preferences.json"_qs); }

    static std::optional<QString> waitFor(const std::function<void(PreferencesStore::Done)> &write)
    {
        std::optional<std::optional<QString>> result;
        write([&](const std::optional<QString> &e) { result = e; });
        [&] { QTRY_VERIFY(result.has_value()); }();
        return result.value_or(u"timed out"_qs);
    }

    static void writeFile(const QString &p, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    void init() { QFile::remove(path()); }

    void typedValuesSurviveReopen()
    {
        {
            auto store = JsonPreferencesStore::open(path());
            store->setInt(u"n"_qs, 90, {});
            store->setBool(u"b"_qs, true, {});
            store->setString(u"s"_qs, u"Dumnezeu Tatăl"_qs, {});
            QCOMPARE(waitFor([&](auto done) { store->remove(u"gone"_qs, done); }), std::nullopt);
        }
        auto store = JsonPreferencesStore::open(path());
        QCOMPARE(store->getInt(u"n"_qs), 90);
        QCOMPARE(store->getBool(u"b"_qs), true);
        QCOMPARE(store->getString(u"s"_qs), u"Dumnezeu Tatăl"_qs);
        // Each getter refuses another type.
        QCOMPARE(store->getInt(u"s"_qs), std::nullopt);
        QCOMPARE(store->getString(u"n"_qs), std::nullopt);
        QCOMPARE(store->getBool(u"n"_qs), std::nullopt);
        QVERIFY(!store->contains(u"gone"_qs));
    }

    void fractionsAreNotIntegers()
    {
        writeFile(path(), "{\"a\": 90.5, \"b\": 1e300, \"c\": 45}");
        auto store = JsonPreferencesStore::open(path());
        QCOMPARE(store->getInt(u"a"_qs), std::nullopt);
        QCOMPARE(store->getInt(u"b"_qs), std::nullopt);
        QCOMPARE(store->getInt(u"c"_qs), 45);
    }

    void newestWriteWins()
    {
        auto store = JsonPreferencesStore::open(path());
        QStringList completions;
        for (int i = 1; i <= 5; ++i)
            store->setInt(u"repetitions"_qs, i, [&, i](auto) { completions << QString::number(i); });
        QTRY_COMPARE(completions.size(), 5);
        QCOMPARE(completions, (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));
        QCOMPARE(JsonPreferencesStore::open(path())->getInt(u"repetitions"_qs), 5);
    }

    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json {{{");
        QTest::newRow("truncated") << QByteArray("{\"repetitions\": 7, \"is_m");
        QTest::newRow("array at top") << QByteArray("[1, 2]");
    }

    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        writeFile(path(), content);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to read preferences: .*kept as"_qs));
        auto store = JsonPreferencesStore::open(path());
        // Defaults from an empty store.
        QCOMPARE(PreferencesService(store.get()).loadConfig(), SessionConfig{});
        QVERIFY(!store->setAsidePath().isEmpty());

        QCOMPARE(waitFor([&](auto done) { store->setInt(u"repetitions"_qs, 3, done); }), std::nullopt);
        QFile aside(store->setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content); // the user's old file is untouched
        QCOMPARE(JsonPreferencesStore::open(path())->getInt(u"repetitions"_qs), 3);
    }

    // Unreadable files in quick succession (within one millisecond on a fast
    // machine) are each kept, none replacing another.
    void everyUnreadableFileIsKept()
    {
        QStringList asides;
        for (int i = 0; i < 10; ++i) {
            writeFile(path(), "not json " + QByteArray::number(i));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to read preferences: .*kept as"_qs));
            asides << JsonPreferencesStore::open(path())->setAsidePath();
        }
        QCOMPARE(QSet<QString>(asides.cbegin(), asides.cend()).size(), 10);
        for (int i = 0; i < 10; ++i) {
            QFile aside(asides.at(i));
            QVERIFY2(aside.open(QIODevice::ReadOnly), qPrintable(asides.at(i)));
            QCOMPARE(aside.readAll(), "not json " + QByteArray::number(i));
        }
    }

    void failedWriteIsReported()
    {
        // The config folder's place is taken by a regular file: nothing can be written.
        const QString blocked = m_dir.filePath(u"blocked"_qs);
        writeFile(blocked, "x");
        auto store = JsonPreferencesStore::open(blocked + u"/preferences.json"_qs);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to write preferences: "_qs));
        const auto error = waitFor([&](auto done) { store->setBool(u"bell_enabled"_qs, true, done); });
        QVERIFY(error.has_value());
    }
};

QTEST_GUILESS_MAIN(TestJsonPreferencesStore)
#include "tst_json_preferences_store.moc"
