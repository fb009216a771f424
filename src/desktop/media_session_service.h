#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vestrana {

class MediaSessionHandler;

// Publishes a handler's two values to the desktop and routes its commands back.
class MediaSessionService
{
public:
    virtual ~MediaSessionService() = default;
    virtual QString name() const = 0;
    // Registers the handler the factory yields; an error text when the desktop
    // side cannot be reached (the app then plays without it).
    virtual std::optional<QString> initialize(const std::function<MediaSessionHandler *()> &handlerFactory) = 0;
};

} // namespace vestrana
