#pragma once

// SIGTERM, SIGHUP and SIGINT as a Qt signal: the handler only writes the
// signal's number into a pipe; the event loop reads it and emits received(),
// so that what follows (saving the files, closing the window) runs like any
// other event, never inside the handler.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Takes the three signals over for the lifetime of the object; at most
    // one object at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    // The signals go back to their default action.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made: the signals keep their default
    // action (ending the program at once).
    bool isActive() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};
