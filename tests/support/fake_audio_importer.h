#pragma once

#include "audio/audio_importer.h"

#include <QList>

namespace vestrana::test {

// An importer the test answers by hand: import() only records the request;
// finish() answers the oldest open one (creating the destination file on
// success, as the real one does).
class FakeAudioImporter final : public AudioImporter
{
    Q_OBJECT
public:
    using AudioImporter::AudioImporter;

    void import(const Request &request, Done done) override;
    void cancel() override;

    // Answers the oldest open request on the next event-loop turn.
    void finish(const Result &result);
    void reportProgress(double fraction) { emit progress(fraction); }

    QList<Request> requests;
    int cancels = 0;

private:
    QList<Done> m_open;
};

} // namespace vestrana::test
