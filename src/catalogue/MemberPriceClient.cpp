/*
 * Builds signed GET addresses for the member login and the member price lookup, sends them one at
 * a time through one network manager, and turns each reply into exactly one signal. send() first
 * aborts any outstanding reply, then watches the new reply's size and hands it to finished() when
 * it ends. finished() drops replies that are no longer current, derives a reason the user can
 * read, and only on success parses the body with readLoginReply or parsePriceRows. The static
 * builders and parsers keep no state; m_pReply and m_bTooLarge carry the per-request state shared
 * by send, abort and finished.
 */
#include "catalogue/MemberPriceClient.h"

#include "platform/SecureZero.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// A request the service does not answer within this time fails as a time-out.
constexpr int kTransferTimeoutMs = 30000;

using Field = std::pair<const char*, QString>;

// base + path + "?" + prefix.key=value&..., every value percent-encoded (UTF-8).
QUrl BuildQuery(
    const QUrl& base, const char* path, const char* prefix, std::initializer_list<Field> fields)
{
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + QLatin1String(path));
    // Each key gets the prefix: with prefix "loginVo." the fields platform "01" and userName "a b"
    // give "loginVo.platform=01&loginVo.userName=a%20b". toPercentEncoding escapes everything but
    // unreserved characters, so an '&', '=' or '+' inside a value cannot split it.
    QByteArray query;
    for (const Field& field : fields) {
        if (!query.isEmpty())
            query += '&';
        query += prefix;
        query += field.first;
        query += '=';
        query += QUrl::toPercentEncoding(field.second);
    }
    // The query is already fully encoded ASCII, so StrictMode takes it as it is, without encoding
    // it again.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    // Clears any fragment inherited from the base address.
    url.setFragment(QString());
    return url;
}

// A script's ToInt32 of a number: truncated, taken modulo 2^32, signed.
qint32 ScriptInt32(double value)
{
    // NaN and the infinities give 0, as the script conversion does.
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    // Worked values: -1.7 truncates to -1, fmod keeps -1, adding 2^32 gives 4294967295, which
    // becomes -1 as qint32; 4294967297 gives 1; 2147483648 gives -2147483648.
    const double modulo = std::fmod(truncated, 4294967296.0);
    const double positive = modulo < 0 ? modulo + 4294967296.0 : modulo;
    return qint32(quint32(positive));
}

// A script's ToInt32 of a JSON value (text "1" is 1, true is 1, anything unconvertible 0).
qint32 ScriptInt32(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return ScriptInt32(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    // Surrounding blanks are ignored, so " 1 " is 1 and "1.9" truncates to 1; text that is not a
    // number, such as "abc", gives 0.
    case QJsonValue::String: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? ScriptInt32(number) : 0;
    }
    // Null, arrays, objects and missing members (Undefined) all count as 0.
    default:
        return 0;
    }
}

// A member's value as text: texts as they are, numbers in their shortest form ("1200", "12.5").
QString ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays, objects and missing members give empty text, so a price object without
    // "marketPrice" gets an empty field.
    default:
        return QString();
    }
}

// Depth-first walk over every array element and object member. An object holding "productCode"
// adds its row before its own members are visited, so
// {"productCode":"A","items":[{"productCode":"B"}]} yields row A and then row B.
void CollectRows(const QJsonValue& value, QList<PriceRow>* rows)
{
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            CollectRows(item, rows);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    if (object.contains(QLatin1String("productCode"))) {
        rows->append(PriceRow { ValueText(object.value(QLatin1String("marketPrice"))),
            ValueText(object.value(QLatin1String("memberPrice"))),
            ValueText(object.value(QLatin1String("productCode"))),
            ValueText(object.value(QLatin1String("productUnit"))) });
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        CollectRows(it.value(), rows);
}

} // namespace

// The manager is a child of the client and is destroyed with it.
MemberPriceClient::MemberPriceClient(const QUrl& serviceBase, QObject* parent)
    : QObject(parent)
    , m_base(serviceBase)
    , m_pNetManager(new QNetworkAccessManager(this))
{
}

MemberPriceClient::~MemberPriceClient()
{
    // Ends an outstanding request without a signal, so no handler runs for a client that is being
    // destroyed.
    abort();
}

QString MemberPriceClient::makeRequestSign(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QUrl MemberPriceClient::buildLoginQuery(
    const QUrl& base, const QString& userName, const QString& password)
{
    const QString platform = QLatin1String(kPlatformCode);
    const QString time = QLatin1String(kRequestTime);
    // The signature covers the raw, unencoded values joined without separators, in the order
    // platform, user name, password, time; the service checks it in that order.
    return BuildQuery(base, kLoginPath, "loginVo.",
        { { "platform", platform }, { "userName", userName }, { "password", password },
            { "requestTime", time },
            { "sign", makeRequestSign(platform + userName + password + time) } });
}

QUrl MemberPriceClient::buildPriceQuery(
    const QUrl& base, const QString& userName, const QString& productCodes)
{
    const QString platform = QLatin1String(kPlatformCode);
    const QString time = QLatin1String(kRequestTime);
    return BuildQuery(base, kPricePath, "productPriceVo.",
        { { "platform", platform }, { "userName", userName }, { "productCodes", productCodes },
            { "requestTime", time },
            { "sign", makeRequestSign(platform + userName + productCodes + time) } });
}

MemberPriceClient::LoginResult MemberPriceClient::readLoginReply(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that is valid JSON but not an object, such as an array, is Unreadable, not Refused.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return LoginResult::Unreadable;
    // {"result":1}, {"result":"1"}, {"result":true} and even {"result":4294967297} are accepted;
    // {"result":2} or a missing "result" is refused.
    return ScriptInt32(document.object().value(QLatin1String("result"))) == 1
        ? LoginResult::Accepted
        : LoginResult::Refused;
}

bool MemberPriceClient::parsePriceRows(const QByteArray& body, QList<PriceRow>* rows)
{
    // Cleared first, so a false result always comes with an empty list.
    rows->clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // A well-formed document with no "productCode" anywhere still returns true, with no rows.
    CollectRows(
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), rows);
    return true;
}

void MemberPriceClient::login(const QString& userName, QString& password)
{
    // The address is built before the wipe because building it reads the password.
    const QUrl url = buildLoginQuery(m_base, userName, password);
    SecureZeroText(password);
    send(url, Kind::Login);
}

void MemberPriceClient::requestPrices(const QString& userName, const QString& productCodes)
{
    send(buildPriceQuery(m_base, userName, productCodes), Kind::Prices);
}

void MemberPriceClient::abort()
{
    if (!m_pReply)
        return;
    // m_pReply is cleared and the signals are disconnected before abort(), because abort() emits
    // finished; otherwise finished() would run and emit an answer for the cancelled request.
    QNetworkReply* reply = m_pReply;
    m_pReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    // deleteLater rather than delete, because abort() may be called from one of the reply's own
    // signals.
    reply->deleteLater();
}

void MemberPriceClient::send(const QUrl& url, Kind kind)
{
    // Keeps one request at a time: the earlier request ends silently.
    abort();
    QNetworkRequest request(url);
    // A login carries the password in its address: it goes to the configured service only.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A transfer that stalls this long is aborted by Qt and ends as OperationCanceledError, which
    // failureReason reports as a time-out.
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = m_pNetManager->get(request);
    m_pReply = reply;
    // Reset for each request so that an earlier oversize reply does not mark this one.
    m_bTooLarge = false;
    connect(reply, &QNetworkReply::downloadProgress, this,
        [this, reply](qint64 received, qint64 total) {
            // The announced total is checked as well as the bytes received (total is -1 when
            // unknown), so an oversize Content-Length stops the transfer before the body arrives.
            // The abort then ends in OperationCanceledError, and the flag makes failureReason
            // report the size instead.
            if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
                m_bTooLarge = true;
                reply->abort();
            }
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, kind] { finished(reply, kind); });
}

QString MemberPriceClient::failureReason(QNetworkReply* reply) const
{
    // Qt's own error texts quote the address, which holds the password: never shown.
    if (m_bTooLarge)
        return tr("服务的回答过大");
    // Status is 0 when there was no HTTP answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return tr("连接被拒绝");
    case QNetworkReply::HostNotFoundError:
        return tr("找不到服务器");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return tr("连接超时");
    case QNetworkReply::RemoteHostClosedError:
        return tr("服务器断开了连接");
    case QNetworkReply::SslHandshakeFailedError:
        return tr("安全连接失败");
    default:
        // HTTP failures such as 404 report their status; any other error reports its numeric Qt
        // error code.
        if (status >= 400)
            return tr("服务返回错误 %1").arg(status);
        return tr("网络错误 (%1)").arg(int(reply->error()));
    }
    // A reply without error but with a status other than 200 fails, for instance a 302 that is not
    // followed.
    if (status != 200)
        return tr("服务返回状态 %1").arg(status);
    return QString();
}

void MemberPriceClient::finished(QNetworkReply* reply, Kind kind)
{
    // Scheduled first so the reply is freed on every path; a reply that is no longer current is
    // then dropped without a signal.
    reply->deleteLater();
    if (reply != m_pReply)
        return;
    m_pReply = nullptr;
    const QString reason = failureReason(reply);
    // The body is read only when the reply succeeded.
    const QByteArray body = reason.isEmpty() ? reply->readAll() : QByteArray();
    if (kind == Kind::Login) {
        if (!reason.isEmpty()) {
            emit loginAnswered(LoginResult::NetworkFailure, reason);
            return;
        }
        const LoginResult result = readLoginReply(body);
        emit loginAnswered(
            result, result == LoginResult::Unreadable ? tr("服务的回答无法识别") : QString());
        return;
    }
    QList<PriceRow> rows;
    if (!reason.isEmpty()) {
        emit pricesAnswered(false, rows, reason);
        return;
    }
    if (!parsePriceRows(body, &rows)) {
        emit pricesAnswered(false, rows, tr("服务的回答无法识别"));
        return;
    }
    emit pricesAnswered(true, rows, QString());
}
