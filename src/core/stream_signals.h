#pragma once

#include <QObject>

#include <exception>

// The signals of a Stream<T>, apart from its value type (a class template cannot
// declare signals). Listeners connect here; see Stream<T> for the contract.
class StreamSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A new value was added; it is the stream's lastValue() while this is delivered.
    void valueAdded();
    // The source failed to produce a value; the stream goes on unless it is closed.
    void errorAdded(std::exception_ptr error);
    // No value or error follows.
    void closed();
};
