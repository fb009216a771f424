#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace vestrana::test {

// Records every log line while alive, instead of printing it, so a test can
// check what was logged and that nothing else was.
class LogCapture
{
public:
    LogCapture() { s_current = this, m_previous = qInstallMessageHandler(&handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous), s_current = nullptr; }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Messages of one category, in order.
    QStringList lines(const QString &category) const
    {
        QStringList out;
        for (const auto &[cat, message] : m_lines) {
            if (cat == category)
                out.append(message);
        }
        return out;
    }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (s_current)
            s_current->m_lines.append({QString::fromUtf8(context.category), message});
    }

    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QString, QString>> m_lines;
};

} // namespace vestrana::test
