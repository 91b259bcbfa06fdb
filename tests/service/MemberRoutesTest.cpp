// The member login and price endpoints of the catalogue service: password hashes, signatures,
// the member list and price list of its folder, prices only after a login from the same
// address, and a log without passwords or signs.

#include "support/LocalCatalogueService.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPasswordDigestor>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Builds one entry of the member list as the service's folder file holds it. The salt is made from
// the name, and the hash is a 32-byte PBKDF2-SHA256 key over the password, both written as hex.
// The algorithm and iterations fields are written as given, while the key is always derived with
// SHA-256. So a test can declare an md5 or a zero-iteration member whose stored hash still looks
// well formed.
QJsonObject Member(const QString& name, const QString& password, int iterations = 1000,
    const QString& algorithm = QStringLiteral("pbkdf2-sha256"))
{
    // The salt depends on the name, so two members with one password still store different hashes.
    const QByteArray salt = "salt of " + name.toUtf8();
    // std::max keeps the derivation at one round or more. With iterations 0 the entry records 0
    // but the hash is derived with 1 round, so the "no iterations" case turns on the recorded
    // count alone.
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, std::max(iterations, 1), 32);
    return QJsonObject { { "userName", name }, { "algorithm", algorithm },
        { "iterations", iterations }, { "salt", QString::fromLatin1(salt.toHex()) },
        { "hash", QString::fromLatin1(hash.toHex()) } };
}

// Each test gets a fresh temporary folder holding members.json and prices.json, and the service is
// started on it. m_service is declared after m_dir, so the service is destroyed before its folder
// is removed.
class MemberRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // "short" starts as a valid member; replacing its hash with four hex digits gives the
        // two-byte hash of the wrong-size case.
        QJsonObject broken = Member(QStringLiteral("short"), QStringLiteral("pw"));
        broken["hash"] = QStringLiteral("abcd");
        // Four members: demo with a known password, md5 whose algorithm field is not
        // pbkdf2-sha256, zero with 0 iterations, and short. The login test expects only demo to be
        // accepted.
        Write("members.json",
            QJsonObject { { "members",
                QJsonArray { Member(QStringLiteral("demo"), QStringLiteral("wendmoor")),
                    Member(
                        QStringLiteral("md5"), QStringLiteral("pw"), 1000, QStringLiteral("md5")),
                    Member(QStringLiteral("zero"), QStringLiteral("pw"), 0), broken } } });
        // Only codes A and B are priced, and prices are strings, so X in the price test is an
        // unknown code.
        Write("prices.json",
            QJsonObject { { "prices",
                QJsonArray { QJsonObject { { "productCode", "A" }, { "memberPrice", "8" } },
                    QJsonObject { { "productCode", "B" }, { "memberPrice", "9" } } } } });
        // Started only after both files exist, so even the first request finds them.
        m_service = std::make_unique<LocalCatalogueService>(m_dir.path());
        ASSERT_TRUE(m_service->IsListening());
    }

    // An ASSERT failing here returns only from Write, not from the test that called it. The timing
    // test also calls it after the service has started, to rewrite members.json.
    void Write(const char* name, const QJsonObject& object)
    {
        QFile file(m_dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes at the end of the scope, which flushes the bytes before anything else
        // opens the file.
        file.write(QJsonDocument(object).toJson());
    }

    // GET of the path with the keys (prefix added) and, unless told not to, their signature.
    std::pair<int, QJsonObject> Get(const char* path, const char* prefix, const Pairs& values,
        bool sign = true, const QString& badSign = QString())
    {
        // The query is built by hand so that keys keep the listed order and values are
        // percent-encoded exactly once.
        QByteArray query;
        QString signedText;
        // Each key gets the prefix, and signedText joins the raw values in the same order with no
        // separator. For Login("demo", "wendmoor") the signed text is "01demowendmoor1000", and
        // the sign is the hex MD5 of it.
        for (const auto& value : values) {
            query += (query.isEmpty() ? "" : "&") + QByteArray(prefix) + value.first.toLatin1()
                + '=' + QUrl::toPercentEncoding(value.second);
            signedText += value.second;
        }
        // With sign false no sign key is sent at all. A non-empty badSign is sent verbatim in
        // place of the digest.
        if (sign) {
            const QByteArray digest = badSign.isEmpty()
                ? QCryptographicHash::hash(signedText.toUtf8(), QCryptographicHash::Md5).toHex()
                : badSign.toLatin1();
            query += '&' + QByteArray(prefix) + "sign=" + digest;
        }
        QUrl url = m_service->Base();
        url.setPath(QLatin1String(path));
        // The query is already encoded, and StrictMode keeps QUrl from rewriting it.
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        // A new manager for each request means nothing such as a cookie carries from a login to a
        // later price request. All they share is the client's address.
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        // The wait runs the event loop for up to 20 s. On a timeout the failure is recorded and
        // the reply is still read, which gives status 0.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(20000));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A body that is not a JSON object yields an empty object, so callers reading
        // value("result").toInt(-1) get -1.
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return { status, body };
    }

    // Login sends four loginVo. keys, with platform "01" and requestTime "1000" fixed, and lets
    // callers drop or falsify the sign.
    std::pair<int, QJsonObject> Login(const QString& user, const QString& password,
        bool sign = true, const QString& badSign = QString())
    {
        return Get("/external/externalAction!login.action", "loginVo.",
            { { "platform", "01" }, { "userName", user }, { "password", password },
                { "requestTime", "1000" } },
            sign, badSign);
    }

    // Prices sends the comma-separated codes as one value and is always correctly signed.
    std::pair<int, QJsonObject> Prices(const QString& user, const QString& codes)
    {
        return Get("/external/externalAction!getProductPrice.action", "productPriceVo.",
            { { "platform", "01" }, { "userName", user }, { "productCodes", codes },
                { "requestTime", "1000" } });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalCatalogueService> m_service;
};

} // namespace

// The cases run in order against one service. Each request adds one log line, so log index i
// belongs to case i.
TEST_F(MemberRoutesTest, LoginChecksTheSignAndTheSaltedHash)
{
    struct Case
    {
        const char* name;
        QString user;
        QString password;
        bool sign;
        QString badSign;
        int status;
        int result;
    };
    // A refusal for bad credentials is status 200 with result 0, and a sign problem is status 400.
    // The "wrong password" case differs from the real one only by a trailing space.
    const Case cases[] = {
        { "member", "demo", "wendmoor", true, {}, 200, 1 },
        { "wrong password", "demo", "wendmoor ", true, {}, 200, 0 },
        { "no such member", "guest", "wendmoor", true, {}, 200, 0 },
        { "an algorithm the service does not use", "md5", "pw", true, {}, 200, 0 },
        { "no iterations", "zero", "pw", true, {}, 200, 0 },
        { "a hash of the wrong size", "short", "pw", true, {}, 200, 0 },
        { "unsigned", "demo", "wendmoor", false, {}, 400, 0 },
        { "signed over other values", "demo", "wendmoor", true, "1d8001c3e9a23a884c6c192402b8af35",
            400, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = Login(c.user, c.password, c.sign, c.badSign);
        EXPECT_EQ(reply.first, c.status);
        EXPECT_EQ(reply.second.value("result").toInt(-1), c.result);
    }
    // The log tells route, user and outcome; neither the password nor the sign (the MD5 of the
    // password with known values, found again from a short word list).
    const QStringList log = m_service->Service().RequestLog();
    // One log line per request, and none for anything else.
    ASSERT_EQ(log.size(), int(std::size(cases)));
    EXPECT_EQ(log[0], QStringLiteral("GET /external/externalAction!login.action?loginVo.userName=demo -> 200 accepted"));
    EXPECT_EQ(log[1], QStringLiteral("GET /external/externalAction!login.action?loginVo.userName=demo -> 200 refused"));
    // Each line is checked, not just the first two, because every case sent a password and all but
    // one sent a sign.
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(QStringLiteral("wendmoor"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("password"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("sign"))) << qPrintable(line);
    }
}

// After demo logs in, "B,X,A,B" should give rows in order of first mention. The unknown X is
// dropped and the repeated B is answered once, so the rows are B then A.
TEST_F(MemberRoutesTest, PricesAnswerEachKnownCodeOnceInTheOrderAsked)
{
    ASSERT_EQ(Login(QStringLiteral("demo"), QStringLiteral("wendmoor")).second.value("result").toInt(), 1);
    const auto reply = Prices(QStringLiteral("demo"), QStringLiteral("B,X,A,B"));
    ASSERT_EQ(reply.first, 200);
    const QJsonArray rows = reply.second.value("prices").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value("productCode").toString(), QStringLiteral("B"));
    EXPECT_EQ(rows[1].toObject().value("productCode").toString(), QStringLiteral("A"));
    EXPECT_EQ(rows[1].toObject().value("memberPrice").toString(), QStringLiteral("8"));

    // guest has never logged in, so the answer is 403 before any price lookup.
    EXPECT_EQ(Prices(QStringLiteral("guest"), QStringLiteral("A")).first, 403);
    // The files are removed while the service runs. A missing price list should answer 503 even
    // for a logged-in member, and a missing member list should make login itself answer 503.
    QFile::remove(m_dir.filePath(QStringLiteral("prices.json")));
    EXPECT_EQ(Prices(QStringLiteral("demo"), QStringLiteral("A")).first, 503);
    QFile::remove(m_dir.filePath(QStringLiteral("members.json")));
    EXPECT_EQ(Login(QStringLiteral("demo"), QStringLiteral("wendmoor")).first, 503);
}

// A member name and a correct sign were enough for member prices: the sign is an MD5 anyone can
// compute. Prices now need a login with the password from the same address.
TEST_F(MemberRoutesTest, PricesOnlyForAMemberLoggedInFromThatAddress)
{
    struct Step
    {
        const char* name;
        const char* loginUser; // a login made first (nullptr: none)
        const char* loginPassword;
        const char* priceUser;
        int status;
    };
    // The steps share one service, so demo's login in the fifth step is still in force for the
    // sixth. That step shows the login opens prices for demo only, not for zero.
    const Step steps[] = {
        { "a member that never logged in", nullptr, nullptr, "demo", 403 },
        { "no such member", nullptr, nullptr, "guest", 403 },
        { "after a wrong password", "demo", "guessed", "demo", 403 },
        { "after a login of an unknown name", "guest", "wendmoor", "guest", 403 },
        { "after the member's login", "demo", "wendmoor", "demo", 200 },
        { "another name than the one logged in", nullptr, nullptr, "zero", 403 },
    };
    // refusal keeps the first 403 body, and each later 403 must equal it exactly.
    QJsonObject refusal;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The login's reply is ignored; only the price status after it counts.
        if (step.loginUser)
            Login(QLatin1String(step.loginUser), QLatin1String(step.loginPassword));
        const auto reply = Prices(QLatin1String(step.priceUser), QStringLiteral("A"));
        EXPECT_EQ(reply.first, step.status);
        if (reply.first == 403) {
            // Unknown names and members without a login are told the same.
            if (refusal.isEmpty())
                refusal = reply.second;
            EXPECT_EQ(reply.second, refusal);
            EXPECT_FALSE(reply.second.contains(QStringLiteral("prices")));
        }
    }
    // The sign is checked here as well, since every price request carried one.
    for (const QString& line : m_service->Service().RequestLog())
        EXPECT_FALSE(line.contains(QStringLiteral("sign"))) << qPrintable(line);
}

// An unknown name was answered at once (no hash) while a wrong password took the hash's time, so
// the time told which names are members. Both now take a hash and give the same answer.
TEST_F(MemberRoutesTest, UnknownNamesAndWrongPasswordsAreAnsweredAlike)
{
    // Slow hashes make the difference plain against the noise of a busy machine.
    Write("members.json",
        QJsonObject { { "members", QJsonArray { Member(QStringLiteral("demo"), QStringLiteral("wendmoor"), 200000) } } });
    // Times one login in milliseconds and hands its body back through the pointer. Every login,
    // wrong or unknown, is expected to answer 200.
    auto timed = [this](const QString& user, const QString& password, QJsonObject* body) {
        QElapsedTimer clock;
        clock.start();
        const auto reply = Login(user, password);
        *body = reply.second;
        EXPECT_EQ(reply.first, 200);
        return clock.elapsed();
    };
    QJsonObject wrongBody;
    QJsonObject unknownBody;
    qint64 wrong = 0;
    qint64 unknown = 0;
    // Two alternating rounds are summed so that one slow moment weighs less.
    for (int round = 0; round < 2; ++round) {
        wrong += timed(QStringLiteral("demo"), QStringLiteral("guess"), &wrongBody);
        unknown += timed(QStringLiteral("nobody"), QStringLiteral("guess"), &unknownBody);
    }
    EXPECT_EQ(wrongBody, unknownBody);
    EXPECT_EQ(unknownBody.value("result").toInt(-1), 0);
    // Generous bounds: the same work, measured on a machine that may be loaded.
    EXPECT_GT(unknown * 3, wrong) << "unknown " << unknown << " ms, wrong password " << wrong << " ms";
    // Together with the check above, each total must exceed a third of the other. Wrong 900 ms
    // with unknown 400 ms passes (1200 > 900), but unknown 250 ms would fail (750 < 900).
    EXPECT_GT(wrong * 3, unknown) << "unknown " << unknown << " ms, wrong password " << wrong << " ms";
}
