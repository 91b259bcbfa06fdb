#pragma once

// A test client of the catalogue service that writes requests by hand and reads replies byte for
// byte, so the bytes on the wire (heads, lengths, closes) can be checked.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpSocket>

struct RawReply
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closed = false; // the server closed the connection after the reply

    QList<QByteArray> Values(const QByteArray& name) const
    {
        QList<QByteArray> values;
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                values.append(h.second);
        }
        return values;
    }
    QByteArray Value(const QByteArray& name) const
    {
        const QList<QByteArray> values = Values(name);
        return values.isEmpty() ? QByteArray() : values.first();
    }
};

// A client that writes requests by hand and reads replies byte for byte.
class RawClient
{
public:
    explicit RawClient(quint16 port) { m_socket.connectToHost(QStringLiteral("127.0.0.1"), port); }

    bool Connected() { return m_socket.waitForConnected(5000); }

    void Send(const QByteArray& method, const QByteArray& target, const QByteArray& extra = {})
    {
        SendRaw(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
    }

    void SendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // Reads one reply; a HEAD reply has no body whatever its Content-Length says.
    RawReply Read(bool head)
    {
        RawReply reply;
        int end = -1;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!Fill())
                return reply;
        }
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 4);
        reply.status = lines.value(0).split(' ').value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                reply.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        if (head)
            return reply;
        const QList<QByteArray> lengths = reply.Values("Content-Length");
        if (!lengths.isEmpty()) {
            const qsizetype length = lengths.first().toLongLong();
            while (m_buffer.size() < length && Fill()) { }
            reply.body = m_buffer.left(length);
            m_buffer.remove(0, reply.body.size());
            if (reply.body.size() < length)
                reply.closed = true;
        } else {
            while (Fill()) { }
            reply.body = m_buffer;
            m_buffer.clear();
            reply.closed = true;
        }
        return reply;
    }

    // True when the server has closed the connection (nothing more can arrive).
    bool ServerClosed()
    {
        while (Fill()) { }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    QTcpSocket& Socket() { return m_socket; }

private:
    bool Fill()
    {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(10000))
            return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

