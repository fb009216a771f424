#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vestrana {

// Writes successive contents of one file on its own thread, in the order they
// were submitted, each atomically (see writeFileAtomically), so a slow disk
// never holds up the thread that submits. Contents that queue up while a
// write is running are skipped for the newest of them: the file only ever
// holds whole contents, older or newer. Completions run on the thread that
// owns this object, in submission order.
class OrderedFileWriter : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<QString> &error)>;

    explicit OrderedFileWriter(QString path, QObject *parent = nullptr);
    // Writes what is still queued, then stops; completions not yet run are dropped.
    ~OrderedFileWriter() override;

    void submit(QByteArray contents, Done done);
    // Blocks until everything submitted is on disk, then runs the completions.
    void waitForWrites();

    // How many times the file was replaced (or a replacement failed).
    quint64 writeCount() const;

private:
    void run();
    void deliver();

    struct Job {
        QByteArray contents;
        Done done;
    };

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::vector<std::pair<Done, std::optional<QString>>> m_results;
    bool m_busy = false;
    bool m_stopping = false;
    quint64 m_writes = 0;
    std::thread m_thread;
};

} // namespace vestrana
