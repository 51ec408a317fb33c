#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace tamlo {

// Turns termination signals (SIGTERM, SIGINT) into a Qt signal on the main thread.
// The handler only writes the signal's number to a pipe (the self-pipe idiom: nothing
// else is safe inside a signal handler); the event loop reads it. One watcher per
// process.
class UnixSignalWatcher final : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    // Puts the default handlers back.
    ~UnixSignalWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void signalReceived(int signal);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_signals;
};

} // namespace tamlo
