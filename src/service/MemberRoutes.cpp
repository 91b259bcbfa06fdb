// The member and price service of a catalogue folder: the member login and the member prices of
// product codes, as the application's price lookup asks for them.
//
//     members.json   {"members": [{"userName", "algorithm": "pbkdf2-sha256", "iterations",
//                                   "salt" (hex), "hash" (hex)}]}
//     prices.json    {"prices": [{"productCode", "marketPrice", "memberPrice", "productUnit"}]}
//
// Passwords are kept only as salted PBKDF2 hashes and compared in constant time; every request
// must carry the MD5 signature of its values. The files are read afresh for every request.
//
// The signature proves nothing (anyone can compute it, and the request time is a constant of the
// protocol), so member prices go only to a user who logged in with the password from the same
// address within the last kSessionSeconds. The hash runs on a worker thread and takes as long
// for a name that is no member as for a wrong password; both get the same answer, and so do
// price requests of unknown and of logged-out users. The log shows the route, the user name and
// the outcome, never the password or the sign.

#include "service/CatalogueFolder.h"
#include "service/CatalogueService.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QSet>
#include <QUrlQuery>

#include <QDeadlineTimer>

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr char kLoginPath[] = "/external/externalAction!login.action";
constexpr char kPricePath[] = "/external/externalAction!getProductPrice.action";
constexpr int kMaxIterations = 10000000;
constexpr int kHashBytes = 32;
// A login lets its address ask for the member's prices this long.
constexpr qint64 kSessionSeconds = 30 * 60;
// Sessions kept at most; the oldest go first.
constexpr std::size_t kMaxSessions = 4096;
// The work of a hash when no member's entry gives one (a name that is no member).
constexpr int kDefaultIterations = 100000;

// Successful logins: (address, user name) -> when the session ends. Read and written from the
// service's thread and its workers.
class MemberSessions
{
public:
    void Open(const QString& address, const QString& userName)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 now = QDeadlineTimer::current().deadline();
        for (auto it = m_ends.begin(); it != m_ends.end();)
            it = it->second <= now ? m_ends.erase(it) : std::next(it);
        while (m_ends.size() >= kMaxSessions) {
            auto oldest = m_ends.begin();
            for (auto it = m_ends.begin(); it != m_ends.end(); ++it) {
                if (it->second < oldest->second)
                    oldest = it;
            }
            m_ends.erase(oldest);
        }
        m_ends[{ address, userName }] = now + kSessionSeconds * 1000;
    }

    bool IsOpen(const QString& address, const QString& userName) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_ends.find({ address, userName });
        return it != m_ends.end() && it->second > QDeadlineTimer::current().deadline();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<QString, QString>, qint64> m_ends;
};

ServiceReply Json(int status, const QJsonObject& object)
{
    ServiceReply reply;
    reply.status = status;
    reply.contentType = "application/json; charset=utf-8";
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

ServiceReply Refusal(int status, const QString& message)
{
    return Json(status,
        QJsonObject { { QStringLiteral("result"), 0 }, { QStringLiteral("message"), message } });
}

// The JSON object of a file of the folder; an empty object (and a console line) when it is
// missing or not an object.
QJsonObject ReadObject(const QString& folder, const char* name, bool* ok)
{
    *ok = false;
    const std::shared_ptr<QFile> file = OpenInside(folder, QLatin1String(name));
    if (!file) {
        qWarning().noquote() << "member service: cannot read" << name << "in" << folder;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "member service:" << name << "in" << folder
                             << "is not a JSON object";
        return {};
    }
    *ok = true;
    return document.object();
}

QJsonObject FindMember(const QJsonObject& members, const QString& userName)
{
    for (const QJsonValue& value : members.value(QLatin1String("members")).toArray()) {
        const QJsonObject member = value.toObject();
        if (!userName.isEmpty() && member.value(QLatin1String("userName")).toString() == userName)
            return member;
    }
    return {};
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The member's PBKDF2 parameters; nothing when the entry is not one this service can check.
struct HashEntry
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<HashEntry> ReadHashEntry(const QJsonObject& member)
{
    if (member.value(QLatin1String("algorithm")).toString() != QLatin1String("pbkdf2-sha256"))
        return std::nullopt;
    HashEntry entry;
    entry.iterations = member.value(QLatin1String("iterations")).toInt();
    entry.salt = QByteArray::fromHex(member.value(QLatin1String("salt")).toString().toLatin1());
    entry.hash = QByteArray::fromHex(member.value(QLatin1String("hash")).toString().toLatin1());
    if (entry.iterations < 1 || entry.iterations > kMaxIterations || entry.salt.isEmpty()
        || entry.hash.size() != kHashBytes)
        return std::nullopt;
    return entry;
}

// The work one hash takes here: the first valid member's, so a refused name costs what a member
// costs.
int TypicalIterations(const QJsonObject& members)
{
    for (const QJsonValue& value : members.value(QLatin1String("members")).toArray()) {
        if (const auto entry = ReadHashEntry(value.toObject()))
            return entry->iterations;
    }
    return kDefaultIterations;
}

// Runs the hash in every case (a stand-in one for a name that is no member or an entry that
// cannot be checked), so the answer takes the same time whichever way it goes.
bool PasswordMatches(const QJsonObject& members, const QString& userName, const QString& password)
{
    const std::optional<HashEntry> entry = ReadHashEntry(FindMember(members, userName));
    HashEntry used;
    if (entry) {
        used = *entry;
    } else {
        used.iterations = TypicalIterations(members);
        used.salt = QByteArray("no member here");
        used.hash = QByteArray(kHashBytes, '\0');
    }
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), used.salt, used.iterations, kHashBytes);
    return SameBytes(derived, used.hash) && entry.has_value();
}

// The request's values of the keys (prefix + key), in order; false when one is missing.
bool Values(const ServiceRequest& request, const char* prefix,
    std::initializer_list<const char*> keys, QStringList* values, QString* missing)
{
    const QUrlQuery query = request.QueryItems();
    for (const char* key : keys) {
        const QString name = QLatin1String(prefix) + QLatin1String(key);
        if (!query.hasQueryItem(name)) {
            *missing = name;
            return false;
        }
        values->append(query.queryItemValue(name, QUrl::FullyDecoded));
    }
    return true;
}

bool SignatureMatches(const QStringList& values)
{
    // The last value is the signature of all the others, joined without separators.
    const QString signedText = values.mid(0, values.size() - 1).join(QString());
    const QByteArray expected
        = QCryptographicHash::hash(signedText.toUtf8(), QCryptographicHash::Md5).toHex();
    return SameBytes(expected, values.last().toLatin1().toLower());
}

// The request's signed values (prefix + keys, the sign last) and the member list, or the refusal
// of a request that lacks a value, has a wrong sign or meets no member list.
std::optional<ServiceReply> ReadSignedRequest(const CatalogueService& service,
    const ServiceRequest& request, const char* prefix, std::initializer_list<const char*> keys,
    QStringList* values, QJsonObject* members)
{
    QString missing;
    if (!Values(request, prefix, keys, values, &missing))
        return Refusal(400, QStringLiteral("missing ") + missing);
    if (!SignatureMatches(*values))
        return Refusal(400, QStringLiteral("bad sign"));
    bool ok = false;
    *members = ReadObject(service.Folder(), "members.json", &ok);
    if (!ok)
        return Refusal(503, QStringLiteral("no member list"));
    return std::nullopt;
}

ServiceReply Login(const CatalogueService& service, const std::shared_ptr<MemberSessions>& sessions,
    const ServiceRequest& request)
{
    QStringList values;
    QJsonObject members;
    if (auto refusal = ReadSignedRequest(service, request, "loginVo.",
            { "platform", "userName", "password", "requestTime", "sign" }, &values, &members))
        return *refusal;
    // The hash is long work: it runs on a worker, with copies of what it needs.
    ServiceReply reply;
    const QString address = request.Peer().toString();
    reply.deferred = [sessions, members, address, userName = values[1], password = values[2]] {
        const bool accepted = PasswordMatches(members, userName, password);
        if (accepted)
            sessions->Open(address, userName);
        ServiceReply answer = Json(200, QJsonObject { { QStringLiteral("result"), accepted ? 1 : 0 } });
        answer.logNote = accepted ? QStringLiteral("accepted") : QStringLiteral("refused");
        return answer;
    };
    return reply;
}

ServiceReply Prices(const CatalogueService& service, const std::shared_ptr<MemberSessions>& sessions,
    const ServiceRequest& request)
{
    QStringList values;
    QJsonObject members;
    if (auto refusal = ReadSignedRequest(service, request, "productPriceVo.",
            { "platform", "userName", "productCodes", "requestTime", "sign" }, &values, &members))
        return *refusal;
    // A name that is no member and a member not logged in from here are told the same.
    if (FindMember(members, values[1]).isEmpty() || !sessions->IsOpen(request.Peer().toString(), values[1]))
        return Refusal(403, QStringLiteral("not logged in"));
    bool ok = false;
    const QJsonObject priceList = ReadObject(service.Folder(), "prices.json", &ok);
    if (!ok)
        return Refusal(503, QStringLiteral("no price list"));

    QHash<QString, QJsonObject> byCode;
    for (const QJsonValue& value : priceList.value(QLatin1String("prices")).toArray()) {
        const QJsonObject price = value.toObject();
        const QString code = price.value(QLatin1String("productCode")).toString();
        if (!code.isEmpty())
            byCode.insert(code, price);
    }
    // Each code asked for once, in the order asked; codes without a price are left out.
    QJsonArray rows;
    QSet<QString> answered;
    for (const QString& code : values[2].split(u',', Qt::SkipEmptyParts)) {
        const auto price = byCode.constFind(code);
        if (price == byCode.cend() || answered.contains(code))
            continue;
        answered.insert(code);
        rows.append(*price);
    }
    return Json(
        200, QJsonObject { { QStringLiteral("result"), 1 }, { QStringLiteral("prices"), rows } });
}

} // namespace

void AddMemberRoutes(CatalogueService& service)
{
    auto sessions = std::make_shared<MemberSessions>();
    service.AddRoute(QLatin1String(kLoginPath), ResourceKind::Other,
        [&service, sessions](const ServiceRequest& request) { return Login(service, sessions, request); },
        { QStringLiteral("loginVo.userName") });
    service.AddRoute(QLatin1String(kPricePath), ResourceKind::Other,
        [&service, sessions](const ServiceRequest& request) { return Prices(service, sessions, request); },
        { QStringLiteral("productPriceVo.userName") });
}
