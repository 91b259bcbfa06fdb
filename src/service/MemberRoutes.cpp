// The member and price service of a catalogue folder: the member login and the member prices of
// product codes, as the application's price lookup asks for them.
//
//     members.json   {"members": [{"userName", "algorithm": "pbkdf2-sha256", "iterations",
//                                   "salt" (hex), "hash" (hex)}]}
//     prices.json    {"prices": [{"productCode", "marketPrice", "memberPrice", "productUnit"}]}
//
// Passwords are kept only as salted PBKDF2 hashes and compared in constant time; every request
// must carry the MD5 signature of its values. The files are read afresh for every request.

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

#include <initializer_list>
#include <optional>

namespace {

constexpr char kLoginPath[] = "/external/externalAction!login.action";
constexpr char kPricePath[] = "/external/externalAction!getProductPrice.action";
constexpr int kMaxIterations = 10000000;
constexpr int kHashBytes = 32;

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
    const QString path = ResolveInside(folder, QLatin1String(name));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "member service: cannot read" << name << "in" << folder;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "member service:" << path << "is not a JSON object";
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

bool PasswordMatches(const QJsonObject& member, const QString& password)
{
    if (member.value(QLatin1String("algorithm")).toString() != QLatin1String("pbkdf2-sha256"))
        return false;
    const int iterations = member.value(QLatin1String("iterations")).toInt();
    const QByteArray salt
        = QByteArray::fromHex(member.value(QLatin1String("salt")).toString().toLatin1());
    const QByteArray hash
        = QByteArray::fromHex(member.value(QLatin1String("hash")).toString().toLatin1());
    if (iterations < 1 || iterations > kMaxIterations || salt.isEmpty()
        || hash.size() != kHashBytes)
        return false;
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kHashBytes);
    return SameBytes(derived, hash);
}

// The request's values of the keys (prefix + key), in order; false when one is missing.
bool Values(const ServiceRequest& request, const char* prefix,
    std::initializer_list<const char*> keys, QStringList* values, QString* missing)
{
    const QUrlQuery query = request.http.query();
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

ServiceReply Login(const CatalogueService& service, const ServiceRequest& request)
{
    QStringList values;
    QJsonObject members;
    if (auto refusal = ReadSignedRequest(service, request, "loginVo.",
            { "platform", "userName", "password", "requestTime", "sign" }, &values, &members))
        return *refusal;
    const QJsonObject member = FindMember(members, values[1]);
    const bool accepted = !member.isEmpty() && PasswordMatches(member, values[2]);
    return Json(200, QJsonObject { { QStringLiteral("result"), accepted ? 1 : 0 } });
}

ServiceReply Prices(const CatalogueService& service, const ServiceRequest& request)
{
    QStringList values;
    QJsonObject members;
    if (auto refusal = ReadSignedRequest(service, request, "productPriceVo.",
            { "platform", "userName", "productCodes", "requestTime", "sign" }, &values, &members))
        return *refusal;
    if (FindMember(members, values[1]).isEmpty())
        return Refusal(403, QStringLiteral("not a member"));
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
    service.AddRoute(QLatin1String(kLoginPath), ResourceKind::Other,
        [&service](const ServiceRequest& request) { return Login(service, request); });
    service.AddRoute(QLatin1String(kPricePath), ResourceKind::Other,
        [&service](const ServiceRequest& request) { return Prices(service, request); });
}
