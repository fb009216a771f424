/*
 * Builds the real importer with the factory on the first import, forwards its progress signal, and
 * hands each import to it. A cancel before any import does nothing.
 */
#include "audio/deferred_audio_importer.h"

namespace vestrana {

DeferredAudioImporter::DeferredAudioImporter(Factory factory, QObject *parent)
    : AudioImporter(parent)
    , m_factory(std::move(factory))
{
}

DeferredAudioImporter::~DeferredAudioImporter() = default;

void DeferredAudioImporter::import(const Request &request, Done done)
{
    if (!m_real) {
        m_real = m_factory();
        connect(m_real.get(), &AudioImporter::progress, this, &AudioImporter::progress);
    }
    m_real->import(request, std::move(done));
}

void DeferredAudioImporter::cancel()
{
    if (m_real)
        m_real->cancel();
}

} // namespace vestrana
