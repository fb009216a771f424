// The stored recordings list as anything may have left it: it is read
// without a crash, and a readable list written and read again (through the
// UTF-8 of the preferences file) gives the same recordings and the same text.
#include "core/recording_list_json.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vestrana;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "recordings list round trip: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Date-time conversions use the local time zone, as in the app.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto list = readRecordingList(text);
    if (!list)
        return 0;
    const QString written = writeRecordingList(*list);
    QString error;
    const auto again = readRecordingList(QString::fromUtf8(written.toUtf8()), &error);
    if (!again)
        fail(qPrintable(QStringLiteral("a written list is unreadable: ") + error));
    if (*again != *list)
        fail("a written list reads back different recordings");
    if (writeRecordingList(*again) != written)
        fail("a list is written differently the second time");
    return 0;
}
