// The preferences file as anything may have left it: it is read without a
// crash; readable contents come back unchanged after the store rewrites
// them; unreadable contents are kept aside byte for byte.
#include "core/recording_list_json.h"
#include "storage/json_preferences_store.h"
#include "storage/preferences_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vestrana;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "preferences round trip: %s\n", what);
    std::abort();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read back a file");
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The store schedules its writes on an event loop's queue.
    static QCoreApplication app(*argc, *argv);
    // Every unreadable input would log its set-aside.
    QLoggingCategory::setFilterRules(QStringLiteral("PreferencesStore.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            fail("cannot write the input");
    }

    auto store = JsonPreferencesStore::open(path);
    if (!store->setAsidePath().isEmpty()) {
        if (readAll(store->setAsidePath()) != input)
            fail("the unreadable file was not kept byte-exact");
        if (!store->values().isEmpty() || QFile::exists(path))
            fail("an unreadable file left values behind");
        QFile::remove(store->setAsidePath());
        return 0;
    }

    // Everything the app reads from the file, with its range checks.
    PreferencesService(store.get()).loadConfig();
    if (const auto list = store->getString(PrefKeys::customRecordings))
        readRecordingList(*list);

    const QJsonObject first = store->values();
    store->apply({}, {}); // rewrites the whole file
    store->waitForWrites();
    store.reset();
    auto again = JsonPreferencesStore::open(path);
    if (!again->setAsidePath().isEmpty())
        fail("a rewritten file became unreadable");
    if (again->values() != first)
        fail("a rewritten file reads back different values");
    again.reset();
    QFile::remove(path);
    return 0;
}
