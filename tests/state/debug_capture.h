#pragma once

#include "core/debug_output.h"

#include <QStringList>

// Captures the debug output while it lives.
class DebugCapture {
public:
    DebugCapture()
        : m_previous(DebugOutput::setSink([this](const QString &line) { m_lines << line; }))
    {
    }
    ~DebugCapture() { DebugOutput::setSink(m_previous); }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    // The lines that begin with the prefix, apart from what the services write.
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : m_lines) {
            if (line.startsWith(prefix)) {
                found << line;
            }
        }
        return found;
    }

private:
    QStringList m_lines;
    DebugOutput::Sink m_previous;
};
