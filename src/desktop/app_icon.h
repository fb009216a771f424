#pragma once

#include <QString>

namespace vestrana {

// The app's icon as a file the desktop can read: the one installed beside the
// program (the build tree keeps a copy in the same place), else the one in
// the data folders the desktop searches. Empty when none exists.
QString appIconFile();

} // namespace vestrana
