#pragma once

#include "app/provider_container.h"

#include <functional>
#include <memory>

class QQmlEngine;

namespace vestrana {

class BlessingAudioHandler;
class PreferencesStore;

// Everything the running app owns, the audio module included. Start-up builds
// it with the opened preferences store (tests also with their session player,
// in place of the real one on the audio module); the container's
// entries come into being on first read, each after what it is made from, and
// app/wiring.cpp connects them. All of it is torn down in reverse creation
// order when the scope goes, before the application object: the session
// ended, threads stopped and joined, pending writes flushed.
class RootScope
{
public:
    // How a session still running at the end is written in the journal.
    enum class SessionEnd { Stopped, Interrupted };

    // A null player: the real one. `overrides` may replace further entries
    // before anything is read (tests).
    RootScope(std::unique_ptr<PreferencesStore> store, std::unique_ptr<BlessingAudioHandler> player,
              const std::function<void(ProviderContainer &)> &overrides = {});
    ~RootScope();
    RootScope(const RootScope &) = delete;
    RootScope &operator=(const RootScope &) = delete;

    ProviderContainer &container() { return m_container; }
    PreferencesStore *preferences() const { return m_store; }
    BlessingAudioHandler *player() const { return m_player; }

    // QML's singletons come from this scope's container.
    void attach(QQmlEngine &engine);

    // Ends a running session now: Stopped as the stop button does;
    // Interrupted writes the journal entry as interrupted at once, then
    // silences the player. Nothing happens when no session runs.
    void endSession(SessionEnd how);

private:
    ProviderContainer m_container;
    PreferencesStore *m_store;
    BlessingAudioHandler *m_player = nullptr;
};

} // namespace vestrana
