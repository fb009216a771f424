// The entry points the application resolves after loading this module.

#include "audio/backend/ffmpeg_audio_importer.h"
#include "audio/backend/pulse_audio_player.h"
#include "audio/backend/qt_audio_recorder.h"
#include "audio/media_module.h"

extern "C" {

// Lets the loader check that the module matches before it calls the factories.
Q_DECL_EXPORT int vestrana_media_abi_version()
{
    return vestrana::media_module::abiVersion;
}

// Each factory returns a new object with no parent, and the caller owns it.
Q_DECL_EXPORT vestrana::AudioPlayer *vestrana_media_create_audio_player()
{
    return new vestrana::PulseAudioPlayer;
}

Q_DECL_EXPORT vestrana::AudioRecorder *vestrana_media_create_audio_recorder()
{
    return new vestrana::QtAudioRecorder;
}

Q_DECL_EXPORT vestrana::AudioImporter *vestrana_media_create_audio_importer()
{
    return new vestrana::FfmpegAudioImporter;
}

} // extern "C"
