/*
 * Turns ps's one-letter process state into the name the list shows.
 */
#include "monitor/datalists/OESProcessData.h"

QString ProcessStateName(const QString& state)
{
    // Checked first because at(0) needs a character to read; a missing state field arrives here as
    // empty text and gives "Invalid".
    if (state.size() != 1)
        return QStringLiteral("Invalid");
    switch (state.at(0).unicode()) {
    case 'D': return QStringLiteral("Uninterruptible Sleep");
    case 'R': return QStringLiteral("Running");
    case 'S': return QStringLiteral("Sleeping");
    case 'T': return QStringLiteral("Stopped");
    case 'W': return QStringLiteral("Paging");
    case 'X': return QStringLiteral("Dead");
    case 'Z': return QStringLiteral("Defunct");
    case 'I': return QStringLiteral("Idle"); // kernel threads of current kernels
    default: return QStringLiteral("Unknown");
    }
}
