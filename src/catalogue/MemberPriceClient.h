#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One price of the price service's reply: the texts of one price object.
struct PriceRow
{
    QString marketPrice;
    QString memberPrice;
    QString productCode;
    QString productUnit;

    bool operator==(const PriceRow& other) const
    {
        return marketPrice == other.marketPrice && memberPrice == other.memberPrice
            && productCode == other.productCode && productUnit == other.productUnit;
    }
};

// The client of the member and price service: a member login, then the member prices of product
// codes. The service's protocol is kept as the service speaks it (GET requests whose query
// carries the loginVo.* or productPriceVo.* keys, each signed with an MD5 digest of its values),
// but every value is percent-encoded (the signature covers the values as typed), the scheme is
// the configured one (https when the address says so), redirects are not followed, and nothing
// of a request or a reply (address, password, body) is printed or kept. A password handed to
// login() is wiped once the request is made.
//
// Lives on the GUI thread; one request at a time, each answered by exactly one signal (a new
// request or abort() ends the outstanding one without a signal). Failures carry a reason fit for
// the user that never quotes the address.
class MemberPriceClient : public QObject
{
    Q_OBJECT

public:
    enum class LoginResult {
        Accepted, // the reply's "result" is 1
        Refused, // a reply whose "result" is anything else or missing
        Unreadable, // a reply that is not a JSON object
        NetworkFailure, // no reply: no connection, an HTTP error, a time-out, a reply too large
    };
    Q_ENUM(LoginResult)

    static constexpr const char* kPlatformCode = "01";
    // The peer expects this constant, not a clock reading.
    static constexpr const char* kRequestTime = "1000";
    static constexpr const char* kLoginPath = "/external/externalAction!login.action";
    static constexpr const char* kPricePath = "/external/externalAction!getProductPrice.action";
    // Replies beyond this size are refused.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    explicit MemberPriceClient(const QUrl& serviceBase, QObject* parent = nullptr);
    ~MemberPriceClient() override;

    // The 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
    static QString makeRequestSign(const QString& text);
    // The login address: base + kLoginPath + "?loginVo.platform=01&loginVo.userName=...
    // &loginVo.password=...&loginVo.requestTime=1000&loginVo.sign=...", values percent-encoded,
    // signed over "01" + user name + password + "1000".
    static QUrl buildLoginQuery(const QUrl& base, const QString& userName, const QString& password);
    // The price address: base + kPricePath + "?productPriceVo.platform=01&...userName=...
    // &...productCodes=...&...requestTime=1000&...sign=...", signed over "01" + user name +
    // product codes + "1000".
    static QUrl buildPriceQuery(
        const QUrl& base, const QString& userName, const QString& productCodes);

    // The login reply's verdict: its member "result" converted as a script converts a value to a
    // 32-bit integer (so the text "1" counts), 1 accepting.
    static LoginResult readLoginReply(const QByteArray& body);
    // The price rows of a reply: every JSON object holding "productCode", at any depth, is one
    // row with that object's own "marketPrice", "memberPrice" and "productUnit" (empty when
    // missing; numbers as text). False when the body is not JSON.
    static bool parsePriceRows(const QByteArray& body, QList<PriceRow>* rows);

    // Sends the login request; the password is wiped afterwards.
    void login(const QString& userName, QString& password);
    // Sends the price request for the codes (joined by ",").
    void requestPrices(const QString& userName, const QString& productCodes);
    // Ends the outstanding request, if any, without an answer.
    void abort();
    bool isBusy() const { return !m_pReply.isNull(); }

signals:
    void loginAnswered(MemberPriceClient::LoginResult result, const QString& reason);
    // ok false: the rows are empty and reason says why.
    void pricesAnswered(bool ok, const QList<PriceRow>& rows, const QString& reason);

private:
    enum class Kind { Login, Prices };

    void send(const QUrl& url, Kind kind);
    void finished(QNetworkReply* reply, Kind kind);
    // Why the reply failed, in the user's words, or empty when it did not.
    QString failureReason(QNetworkReply* reply) const;

    QUrl m_base;
    QNetworkAccessManager* m_pNetManager = nullptr;
    QPointer<QNetworkReply> m_pReply;
    bool m_bTooLarge = false;
};
