#pragma once

class QCoreApplication;

namespace vestrana {

// Qt's own texts (the file chooser Qt draws where the desktop offers none,
// its buttons) in Romanian: Debian ships no Romanian Qt translation, so the
// app carries one. Installed on app; logs and keeps English when it fails.
bool installQtTranslation(QCoreApplication &app);

} // namespace vestrana
