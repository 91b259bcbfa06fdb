#pragma once

// Reply bodies for tests of bodies on their way, and reading them on a plain socket, so that
// reading needs no event loop.

#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>

// Bytes that differ from their neighbours, so that a piece sent twice or out of place shows.
inline QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Reads until size bytes came, the connection ended or nothing came for hangMs, in reads of at
// most pieceBytes.
inline QByteArray ReadRaw(int socket, qsizetype size, int hangMs, int pieceBytes = 64 * 1024)
{
    QByteArray received;
    QByteArray piece(pieceBytes, '\0');
    while (received.size() < size) {
        pollfd polled { socket, POLLIN, 0 };
        if (::poll(&polled, 1, hangMs) != 1)
            break;
        const ssize_t got = ::recv(socket, piece.data(), size_t(piece.size()), 0);
        if (got <= 0)
            break;
        received.append(piece.constData(), got);
    }
    return received;
}
