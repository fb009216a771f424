#pragma once

#include <QString>

namespace vestrana {

// Why a file could not be written, in the terms a user can act on.
enum class StorageCause { NoSpace, NotPermitted, MissingFolder, Other };

// A failed write as storage reports it: the cause, and the technical detail
// (English) for the log.
struct StorageError {
    StorageCause cause = StorageCause::Other;
    QString detail;

    bool operator==(const StorageError &) const = default;
};

// The cause behind an errno value of a failed file operation.
StorageCause storageCauseOf(int errnoValue);

} // namespace vestrana
