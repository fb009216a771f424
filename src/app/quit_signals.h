#pragma once

#include <QObject>

class QSocketNotifier;

namespace vestrana {

// SIGTERM (logout, a system shutdown) and SIGINT (a terminal's Ctrl+C) as a
// Qt signal on the GUI thread, so the app ends the orderly way instead of
// being cut off. One instance at a time.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vestrana
