/*
 * Maps the session configuration onto the preferences store. loadConfig reads each key
 * synchronously and keeps the SessionConfig default for any absent or mistyped key. saveConfig
 * writes the keys one after another through a chain that keeps itself alive, and it stops at the
 * first failed write.
 */
#include "services/preferences_service.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace vestrana {

SessionConfig PreferencesService::loadConfig() const
{
    SessionConfig c;
    // Stored seconds become the cycle duration directly.
    if (const auto s = _getInt(PrefKeys::cycleDurationSeconds))
        c.cycleDuration = std::chrono::seconds(*s);
    if (const auto r = _getInt(PrefKeys::repetitions)) {
        // Out-of-int values are tampering; the player refuses them like any other bad count.
        c.repetitions = int(std::clamp<qint64>(*r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    c.formulaId = m_store->getString(PrefKeys::formulaId);
    c.bellEnabled = m_store->getBool(PrefKeys::bellEnabled).value_or(false);
    c.thanksgivingFormulaEnabled = m_store->getBool(PrefKeys::thanksgivingFormulaEnabled).value_or(false);
    c.silentModeEnabled = m_store->getBool(PrefKeys::silentModeEnabled).value_or(false);
    // Absent flags default to false, except isMale, which defaults to true.
    c.isMale = m_store->getBool(PrefKeys::isMale).value_or(true);
    return c;
}

namespace {

// Runs the writes of one save in order; kept alive by the pending callback.
struct SaveChain : std::enable_shared_from_this<SaveChain> {
    std::vector<std::function<void(PreferencesStore::Done)>> steps;
    PreferencesStore::Done done;
    size_t next = 0;

    void run()
    {
        // Once past the last step, success is reported once.
        if (next == steps.size()) {
            if (done)
                done(std::nullopt);
            return;
        }
        // The chain owns itself through this pointer, which is captured in each step's callback;
        // it is freed after the last callback returns.
        auto self = shared_from_this();
        // next moves forward before the step runs, so a store that completes at once re-enters run
        // at the correct step.
        steps[next++]([self](const std::optional<QString> &error) {
            // The first error is reported and later steps never run; writes that already completed
            // stay in place.
            if (error) {
                if (self->done)
                    self->done(error);
                return;
            }
            self->run();
        });
    }
};

} // namespace

void PreferencesService::saveConfig(const SessionConfig &config, Done done) const
{
    PreferencesStore *store = m_store;
    auto chain = std::make_shared<SaveChain>();
    chain->done = std::move(done);
    chain->steps = {
        [store, config](Done d) { store->setInt(PrefKeys::cycleDurationSeconds, wholeSeconds(config.cycleDuration), d); },
        [store, config](Done d) { store->setInt(PrefKeys::repetitions, config.repetitions, d); },
        [store, config](Done d) {
            // An absent formula removes the key, so a reload yields no formula rather than an old
            // one.
            if (config.formulaId)
                store->setString(PrefKeys::formulaId, *config.formulaId, d);
            else
                store->remove(PrefKeys::formulaId, d);
        },
        [store, config](Done d) { store->setBool(PrefKeys::bellEnabled, config.bellEnabled, d); },
        [store, config](Done d) { store->setBool(PrefKeys::thanksgivingFormulaEnabled, config.thanksgivingFormulaEnabled, d); },
        [store, config](Done d) { store->setBool(PrefKeys::silentModeEnabled, config.silentModeEnabled, d); },
        [store, config](Done d) { store->setBool(PrefKeys::isMale, config.isMale, d); },
    };
    // Each step captures the config by value, so the caller's copy may go away; the store,
    // captured as a raw pointer, must outlive the chain.
    chain->run();
}

} // namespace vestrana
