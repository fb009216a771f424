#include "core/storage_error.h"

#include <cerrno>

namespace vestrana {

StorageCause storageCauseOf(int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // a file-size limit stops a write as a full disk does
        return StorageCause::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
        return StorageCause::NotPermitted;
    default:
        return StorageCause::Other;
    }
}

} // namespace vestrana
