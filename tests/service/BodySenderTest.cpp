// Bodies written by the body senders' threads: a file's slow reads hold up no other body, a file
// is read no faster than its client takes it, a client that takes nothing is dropped, and a
// cancelled job writes nothing more.

#include "service/BodySender.h"
#include "service/BodyTestBytes.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits that only catch a hang: a busy machine makes the waits longer, never wrong.
constexpr int kHangMs = 180000;
const QByteArray kHead = "HTTP/1.1 200 OK\r\n\r\n";

// A connected pair of sockets: the sender writes to one, the test reads the other.
struct SocketPair
{
    int service = -1;
    int client = -1;

    SocketPair()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            service = ends[0];
            client = ends[1];
        }
    }
    ~SocketPair()
    {
        ::close(service);
        ::close(client);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    bool Connected() const { return service >= 0; }
};

// The whole file as a reply, read through read when given.
BodySender::Reply FileReply(const PayloadFile& file, const BodySender::FileRead& read = {})
{
    BodySender::Reply reply;
    reply.head = kHead;
    reply.file = std::make_shared<QFile>(file.Path());
    if (reply.file->open(QIODevice::ReadOnly))
        reply.length = reply.file->size();
    reply.read = read;
    return reply;
}

BodySender::Outcome WaitForOutcome(const BodySender& sender, const BodySender::Job& job)
{
    const QDeadlineTimer deadline(kHangMs);
    while (sender.OutcomeOf(job) == BodySender::Outcome::Running && !deadline.hasExpired())
        QThread::msleep(1);
    return sender.OutcomeOf(job);
}

// File reads that wait at the gate until the test lets them go, as on a share that answers
// slowly; returned counts those that came back.
BodySender::FileRead HeldReads(
    const std::shared_ptr<HeldGate>& gate, const std::shared_ptr<std::atomic<int>>& returned)
{
    return
        [gate, returned](int file, char* into, qint64 size, qint64 offset, bool mayWait) -> qint64 {
            if (!mayWait) {
                errno = EOPNOTSUPP; // as on a share: every read goes to a reader
                return -1;
            }
            gate->Pass();
            const qint64 read = ::pread(file, into, size_t(size), off_t(offset));
            ++*returned;
            return read;
        };
}

} // namespace

// One item on a slow share stopped every download: all files were read on the sender's one
// thread, so a read that took long held up every other body.
TEST(BodySenderFiles, AFileWhoseReadsWaitHoldsUpNoOtherBody)
{
    const QByteArray payload = Payload(4 * 1024 * 1024);
    const PayloadFile file(payload);
    ASSERT_TRUE(file.Written());
    const std::shared_ptr<BodySender> sender = BodySender::Shared(BodySender::Bodies::Files);
    const auto held = std::make_shared<HeldGate>();
    const HeldGate::LetGoAtEnd letGo { held };
    const auto returned = std::make_shared<std::atomic<int>>(0);
    SocketPair slow;
    SocketPair other;
    ASSERT_TRUE(slow.Connected() && other.Connected());

    const auto slowJob = sender->Start(
        slow.service, FileReply(file, HeldReads(held, returned)), kHangMs, nullptr, nullptr);
    ASSERT_TRUE(slowJob);
    ASSERT_TRUE(held->WaitUntilArrived(1, kHangMs));
    // Read by a reader too, not by the sending thread from the pages at hand.
    const BodySender::FileRead byReader
        = [](int fileFd, char* into, qint64 size, qint64 offset, bool mayWait) -> qint64 {
        if (!mayWait) {
            errno = EAGAIN;
            return -1;
        }
        return ::pread(fileFd, into, size_t(size), off_t(offset));
    };
    const auto otherJob
        = sender->Start(other.service, FileReply(file, byReader), kHangMs, nullptr, nullptr);
    ASSERT_TRUE(otherJob);
    EXPECT_TRUE(ReadRaw(other.client, kHead.size() + payload.size(), kHangMs) == kHead + payload);
    EXPECT_EQ(WaitForOutcome(*sender, *otherJob), BodySender::Outcome::Sent);
    EXPECT_EQ(returned->load(), 0) << "the other body came only after the slow read";

    held->LetGo();
    EXPECT_TRUE(ReadRaw(slow.client, kHead.size() + payload.size(), kHangMs) == kHead + payload);
    EXPECT_EQ(WaitForOutcome(*sender, *slowJob), BodySender::Outcome::Sent);
}

// A client that read slowly made the sender read 9 to 20 times the bytes it sent: each turn read
// a megabyte and read again next turn what the socket had not taken.
TEST(BodySenderFiles, EachByteOfAFileIsReadOnceHoweverSlowlyItsClientReads)
{
    const QByteArray payload = Payload(8 * 1024 * 1024);
    const PayloadFile file(payload);
    ASSERT_TRUE(file.Written());
    const std::shared_ptr<BodySender> sender = BodySender::Shared(BodySender::Bodies::Files);
    const auto readBytes = std::make_shared<std::atomic<qint64>>(0);
    // Every other piece is not at hand: both the sending thread's reads and the readers' count.
    const auto turns = std::make_shared<std::atomic<int>>(0);
    const BodySender::FileRead counted
        = [readBytes, turns](int fileFd, char* into, qint64 size, qint64 offset, bool mayWait) {
              if (!mayWait && (*turns)++ % 2 == 1) {
                  errno = EAGAIN;
                  return qint64(-1);
              }
              const qint64 read = ::pread(fileFd, into, size_t(size), off_t(offset));
              *readBytes += std::max<qint64>(read, 0);
              return read;
          };
    SocketPair pair;
    ASSERT_TRUE(pair.Connected());
    const auto job
        = sender->Start(pair.service, FileReply(file, counted), kHangMs, nullptr, nullptr);
    ASSERT_TRUE(job);
    // A client taking a little at a time: the socket takes little each turn.
    EXPECT_TRUE(
        ReadRaw(pair.client, kHead.size() + payload.size(), kHangMs, 4096) == kHead + payload);
    EXPECT_EQ(WaitForOutcome(*sender, *job), BodySender::Outcome::Sent);
    EXPECT_EQ(readBytes->load(), payload.size());
}

// The sender wrote to a descriptor of its own so that a connection closed meanwhile could never
// have its number written to; it now writes to the connection's, and a cancelled job must not
// touch it once Cancel returned, whoever has the number by then.
TEST(BodySenderCancel, ACancelledJobWritesNothingMoreToItsSocketsNumber)
{
    const QByteArray payload = Payload(16 * 1024 * 1024);
    const PayloadFile file(payload);
    ASSERT_TRUE(file.Written());
    for (const bool fromFile : { false, true }) {
        SCOPED_TRACE(fromFile ? "a file" : "a body held in memory");
        const std::shared_ptr<BodySender> sender = BodySender::Shared(
            fromFile ? BodySender::Bodies::Files : BodySender::Bodies::HeldInMemory);
        const auto reply = [&file, &payload, fromFile] {
            BodySender::Reply reply = FileReply(file);
            if (!fromFile) {
                reply.file.reset();
                reply.body = payload;
            }
            return reply;
        };
        SocketPair first;
        ASSERT_TRUE(first.Connected());
        const auto job = sender->Start(first.service, reply(), kHangMs, nullptr, nullptr);
        ASSERT_TRUE(job);
        EXPECT_FALSE(ReadRaw(first.client, 1, kHangMs).isEmpty()); // on its way; then unread
        sender->Cancel(*job);
        // The number now belongs to another connection, one with room to take bytes.
        SocketPair second;
        ASSERT_TRUE(second.Connected());
        ASSERT_EQ(::dup3(second.service, first.service, O_CLOEXEC), first.service);
        // The sender goes through its turns: another body is written whole.
        SocketPair third;
        ASSERT_TRUE(third.Connected());
        const auto thirdJob = sender->Start(third.service, reply(), kHangMs, nullptr, nullptr);
        ASSERT_TRUE(thirdJob);
        EXPECT_EQ(ReadRaw(third.client, kHead.size() + payload.size(), kHangMs).size(),
            kHead.size() + payload.size());
        EXPECT_EQ(WaitForOutcome(*sender, *thirdJob), BodySender::Outcome::Sent);
        char byte = 0;
        EXPECT_EQ(::recv(second.client, &byte, 1, MSG_DONTWAIT), -1);
        EXPECT_EQ(errno, EAGAIN);
    }
}

// A client that took nothing was never dropped when the sender's turn came after its stall time
// (a busy machine): the overdue job made the sender wait for ever for a socket that never took a
// byte, and the connection with it.
TEST(BodySenderStall, AClientThatTakesNothingIsDroppedWhenTheTurnComesLate)
{
    const QByteArray payload = Payload(1024 * 1024);
    const PayloadFile file(payload);
    ASSERT_TRUE(file.Written());
    const std::shared_ptr<BodySender> sender = BodySender::Shared(BodySender::Bodies::Files);
    SocketPair pair;
    ASSERT_TRUE(pair.Connected());
    // The client has taken nothing and its socket has no room left.
    const QByteArray filler(64 * 1024, 'x');
    while (::send(pair.service, filler.constData(), size_t(filler.size()), MSG_DONTWAIT) > 0) { }
    constexpr int kStalledMs = 50;
    // The sending thread's own read of the first piece ends only once the job's stall time passed.
    QElapsedTimer started;
    started.start();
    const BodySender::FileRead late
        = [started](int fileFd, char* into, qint64 size, qint64 offset, bool mayWait) {
              while (!mayWait && !started.hasExpired(4 * kStalledMs))
                  QThread::msleep(1);
              return qint64(::pread(fileFd, into, size_t(size), off_t(offset)));
          };
    const auto job
        = sender->Start(pair.service, FileReply(file, late), kStalledMs, nullptr, nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(WaitForOutcome(*sender, *job), BodySender::Outcome::Failed);
    sender->Cancel(*job); // the socket closes with the test
}
