/*
 * Holds each import until the test answers it; cancel() only counts calls.
 */
#include "fake_audio_importer.h"

#include <QFile>
#include <QMetaObject>

namespace vestrana::test {

void FakeAudioImporter::import(const Request &request, Done done)
{
    requests.append(request);
    m_open.append(std::move(done));
}

void FakeAudioImporter::cancel()
{
    ++cancels;
}

void FakeAudioImporter::finish(const Result &result)
{
    Q_ASSERT(!m_open.isEmpty());
    const Done done = m_open.takeFirst();
    // With three requests and two still open after takeFirst, the answered one is at 3 - 2 - 1 =
    // 0, the oldest.
    const Request request = requests.at(requests.size() - m_open.size() - 1);
    if (result.outcome == Outcome::Imported) {
        QFile file(request.destination);
        file.open(QIODevice::WriteOnly);
    }
    QMetaObject::invokeMethod(this, [done, result] { done(result); }, Qt::QueuedConnection);
}

} // namespace vestrana::test
