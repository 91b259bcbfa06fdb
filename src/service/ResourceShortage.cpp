/*
 * Classifies errors as descriptor or memory shortages, names them for the log, and holds one
 * atomic flag per ShortageEpisode that RanShort sets and Recovered clears.
 */
#include "service/ResourceShortage.h"

#include <QDebug>

#include <cerrno>

bool IsResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS;
}

QString ShortageText(int error)
{
    switch (error) {
    case EMFILE:
        return QStringLiteral("the process's file descriptors");
    case ENFILE:
        return QStringLiteral("the system's open files");
    case ENOMEM:
    case ENOBUFS:
        return QStringLiteral("the kernel's memory");
    default:
        break;
    }
    return QStringLiteral("resources");
}

void ShortageEpisode::RanShort(const QString& line)
{
    // exchange returns the old value, so when threads race in one episode only the first one logs.
    if (!m_short.exchange(true))
        qWarning().noquote() << "catalogue service:" << line;
}

void ShortageEpisode::Recovered()
{
    // Read first: the usual case writes nothing shared.
    if (m_short.load(std::memory_order_relaxed) && m_short.exchange(false))
        qInfo().noquote() << "catalogue service:" << m_recovered;
}
