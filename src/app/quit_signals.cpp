/*
 * Turns SIGTERM and SIGINT into the received Qt signal: the handler writes the signal number as
 * one byte into a socket pair, and a socket notifier on the event loop reads it back and emits it.
 * The constructor installs the handlers only once the pair and notifier exist, and the destructor
 * restores default handling before closing both ends.
 */
#include "app/quit_signals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcQuitSignals, "QuitSignals")

namespace vestrana {

namespace {
// The handler may only write to a descriptor; the event loop reads the other end.
int pipeFds[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

const int handledSignals[] = {SIGTERM, SIGINT};
} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0) {
        qCWarning(lcQuitSignals) << "Failed to watch for quit signals:" << strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : handledSignals)
        sigaction(s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int s : handledSignals)
        sigaction(s, &action, nullptr);
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitSignals::readPipe()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so this drains every queued byte and stops once none is left.
    while (::read(pipeFds[0], &byte, 1) == 1) {
        qCInfo(lcQuitSignals).noquote() << "Quitting on signal" << int(byte);
        emit received(int(byte));
    }
}

} // namespace vestrana
