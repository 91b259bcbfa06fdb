// The member and price client: its addresses and signatures, its reading of replies, and its
// requests against the catalogue service started here.

#include "catalogue/MemberPriceClient.h"

#include "DemoCatalogue.h"
#include "support/LocalCatalogueService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// How long a test waits for an answer before it fails (the answers come in milliseconds).
constexpr int kAnswerWaitMs = 20000;
// Enough hashing to check the password, little enough for a sanitizer build on a busy machine.
constexpr int kTestHashIterations = 1000;

} // namespace

// Each expected value is the lowercase hex MD5 of the text's UTF-8 bytes. The null QString case
// must hash like zero bytes, and the non-ASCII case pins the encoding to UTF-8.
TEST(MemberPriceClient, SignIsTheMd5OfTheUtf8Text)
{
    struct Case
    {
        QString text;
        const char* digest;
    };
    const Case cases[] = {
        // RFC 1321's own test suite.
        { QString(), "d41d8cd98f00b204e9800998ecf8427e" },
        { QStringLiteral("a"), "0cc175b9c0f1b6a831c399e269772661" },
        { QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72" },
        { QStringLiteral("message digest"), "f96b697d7cb7938d525a2f31aaf161d0" },
        { QStringLiteral("会员"), "4d9dd5e4987503f3e84976a233398d5a" },
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing text in the output, because every case of the loop
        // reports from the same line.
        SCOPED_TRACE(qPrintable(c.text));
        // Comparing against QLatin1String means the result must be exactly the 32 lowercase hex
        // characters, with no upper case and no separators.
        EXPECT_EQ(MemberPriceClient::makeRequestSign(c.text), QLatin1String(c.digest));
    }
}

// Values are percent-encoded; the signature covers them as typed.
TEST(MemberPriceClient, AddressesCarryEncodedValuesSignedAsTyped)
{
    struct Case
    {
        const char* name;
        const char* base;
        bool login;
        QString user;
        QString secondValue; // password or product codes
        const char* expected;
    };
    // Every expected address carries requestTime=1000, so these exact strings hold only while the
    // builders produce that time. Bases with and without a trailing slash both give a single slash
    // before "external", and a base under a path keeps it. The two all-empty cases share one sign,
    // so their signed texts are equal whether the query is a login or a price query.
    const Case cases[] = {
        { "plain login", "http://127.0.0.1:8080/", true, QStringLiteral("demo"),
            QStringLiteral("wendmoor"),
            "http://127.0.0.1:8080/external/externalAction!login.action?loginVo.platform=01"
            "&loginVo.userName=demo&loginVo.password=wendmoor&loginVo.requestTime=1000"
            "&loginVo.sign=1d8001c3e9a23a884c6c192402b8af34" },
        { "separators in the values", "http://127.0.0.1:8080", true, QStringLiteral("a&b=c,d"),
            QStringLiteral("p w+%"),
            "http://127.0.0.1:8080/external/externalAction!login.action?loginVo.platform=01"
            "&loginVo.userName=a%26b%3Dc%2Cd&loginVo.password=p%20w%2B%25&loginVo.requestTime=1000"
            "&loginVo.sign=afa25e3e80bf89798608418e2c18aeea" },
        { "Chinese name, https under a path", "https://prices.example/shop/", true,
            QStringLiteral("会员张三"), QStringLiteral("密码"),
            "https://prices.example/shop/external/externalAction!login.action?loginVo.platform=01"
            "&loginVo.userName=%E4%BC%9A%E5%91%98%E5%BC%A0%E4%B8%89&loginVo.password=%E5%AF%86%E7%"
            "A0%81"
            "&loginVo.requestTime=1000&loginVo.sign=44f26f1a596699d57e46b3e1400d11ea" },
        { "empty name and password", "http://127.0.0.1:8080/", true, QString(), QString(),
            "http://127.0.0.1:8080/external/externalAction!login.action?loginVo.platform=01"
            "&loginVo.userName=&loginVo.password=&loginVo.requestTime=1000"
            "&loginVo.sign=161a1b8081b22d264fcfb3777fe6c142" },
        { "prices", "http://127.0.0.1:8080/", false, QStringLiteral("demo"),
            QStringLiteral("WM-1001,WM-3101,X"),
            "http://127.0.0.1:8080/external/externalAction!getProductPrice.action?"
            "productPriceVo.platform=01&productPriceVo.userName=demo"
            "&productPriceVo.productCodes=WM-1001%2CWM-3101%2CX&productPriceVo.requestTime=1000"
            "&productPriceVo.sign=a8cf627189f4efc943aa4959bc286f2f" },
        { "no product codes", "http://127.0.0.1:8080/", false, QString(), QString(),
            "http://127.0.0.1:8080/external/externalAction!getProductPrice.action?"
            "productPriceVo.platform=01&productPriceVo.userName=&productPriceVo.productCodes="
            "&productPriceVo.requestTime=1000&productPriceVo.sign="
            "161a1b8081b22d264fcfb3777fe6c142" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl base(QString::fromLatin1(c.base));
        // secondValue is the password for a login and the comma-joined product codes for a price
        // query.
        const QUrl url = c.login ? MemberPriceClient::buildLoginQuery(base, c.user, c.secondValue)
                                 : MemberPriceClient::buildPriceQuery(base, c.user, c.secondValue);
        // Validity is checked first, so a malformed address fails on its own line before the byte
        // comparison.
        EXPECT_TRUE(url.isValid());
        // toEncoded gives the fully percent-encoded bytes, which is what proves that &, =, comma,
        // space, + and % were escaped and that the Chinese text was sent as UTF-8 escapes.
        EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
    }
}

// A reply is Accepted when the top-level object's "result" converts to the integer 1. Strings are
// trimmed, 1.9 truncates to 1, true counts as 1, and 4294967297 (2^32+1) wraps to 1 in 32 bits.
// Any other value, null, or an absent key is Refused. A body that is not a JSON object (an array,
// HTML, empty) is Unreadable.
TEST(MemberPriceClient, LoginRepliesAreJudgedByTheirResult)
{
    using R = MemberPriceClient::LoginResult;
    struct Case
    {
        const char* body;
        R expected;
    };
    const Case cases[] = {
        { R"({"result":1})", R::Accepted },
        { R"({"result":"1"})", R::Accepted },
        { R"({"result":" 1 "})", R::Accepted },
        { R"({"result":1.9})", R::Accepted }, // converted as a script converts to an integer
        { R"({"result":4294967297})", R::Accepted },
        { R"({"result":true})", R::Accepted },
        { R"({"result":0})", R::Refused },
        { R"({"result":2})", R::Refused },
        { R"({"result":"yes"})", R::Refused },
        { R"({"result":null})", R::Refused },
        { R"({})", R::Refused },
        { R"({"message":"ok"})", R::Refused },
        { R"([{"result":1}])", R::Unreadable },
        { "<html>login</html>", R::Unreadable },
        { "", R::Unreadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(MemberPriceClient::readLoginReply(c.body), c.expected);
    }
}

// Each object holding "productCode" is one row with its own members, wherever it lies.
TEST(MemberPriceClient, PriceRowsAreReadObjectByObject)
{
    struct Case
    {
        const char* name;
        const char* body;
        bool ok;
        // PriceRow's brace order is marketPrice, memberPrice, productCode, productUnit. For
        // example, {"10","8","A","件"} matches marketPrice 10, memberPrice 8, code A.
        QList<PriceRow> rows;
    };
    // Numbers come back as their text ("12.5", "1200", and code 7 as "7"), and absent members are
    // empty strings. A nested object is a row of its own after its parent, and a top-level array
    // is searched too.
    const Case cases[] = {
        { "array of prices",
            R"({"result":1,"prices":[{"productCode":"A","marketPrice":"10","memberPrice":"8","productUnit":"件"},
                                      {"productCode":"B","marketPrice":"20","memberPrice":"-1","productUnit":"卷"}]})",
            true,
            { { "10", "8", "A", QStringLiteral("件") },
                { "20", "-1", "B", QStringLiteral("卷") } } },
        { "a member missing, numbers as numbers",
            R"({"prices":[{"productCode":"A","memberPrice":12.5},{"productCode":7,"marketPrice":1200}]})",
            true, { { "", "12.5", "A", "" }, { "1200", "", "7", "" } } },
        { "nested and at the top",
            R"([{"productCode":"A","memberPrice":"1","extra":{"productCode":"B","memberPrice":"2"}}])",
            true, { { "", "1", "A", "" }, { "", "2", "B", "" } } },
        { "objects without a code are no rows",
            R"({"prices":[{"memberPrice":"5","productUnit":"件"}]})", true, {} },
        { "no prices", R"({"result":0})", true, {} },
        { "not JSON", "Service Unavailable", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with a stale row, so every case also proves parsePriceRows empties the
        // output, even on the failing case whose expected rows are empty.
        QList<PriceRow> rows { PriceRow { "stale", "", "", "" } };
        // Only a body that is not JSON returns false; valid JSON with no rows still succeeds with
        // an empty list.
        EXPECT_EQ(MemberPriceClient::parsePriceRows(c.body, &rows), c.ok);
        EXPECT_EQ(rows, c.rows);
    }
}

namespace {

// A catalogue service whose folder holds a member list and a price list.
class MemberPriceClientServiceTest : public ::testing::Test
{
protected:
    // Writes both files into the temporary folder before the service is made on it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The second member has separators, a space and Chinese text in the name, and +, %, &, =
        // and comma in the password, so an accepted login needs every character decoded exactly.
        ASSERT_TRUE(WriteMemberFile(m_dir.filePath(QStringLiteral("members.json")),
            { { QStringLiteral("demo"), QStringLiteral("wendmoor") },
                { QStringLiteral("a&b=c 会员"), QStringLiteral("p+w%&=,") } },
            kTestHashIterations));
        QJsonArray prices;
        prices.append(QJsonObject { { "productCode", "WM-1" }, { "marketPrice", "100.00" },
            { "memberPrice", "88.00" }, { "productUnit", QStringLiteral("件") } });
        prices.append(QJsonObject { { "productCode", "WM,2" }, { "marketPrice", "50.00" },
            { "memberPrice", "-1" }, { "productUnit", QStringLiteral("卷") } });
        QFile file(m_dir.filePath(QStringLiteral("prices.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The price list is stored as an object whose "prices" member is the array.
        file.write(QJsonDocument(QJsonObject { { "prices", prices } }).toJson());
        file.close();
        m_service = std::make_unique<LocalCatalogueService>(m_dir.path());
        ASSERT_TRUE(m_service->IsListening());
    }

    // Replaces the service's login endpoint by one answering the body with the status.
    void AnswerLogins(int status, const QByteArray& body)
    {
        // Using the client's own kLoginPath makes the replaced endpoint match exactly the path the
        // client requests.
        m_service->Answer(
            QLatin1String(MemberPriceClient::kLoginPath), status, "application/json", body);
    }

    struct LoginAnswer
    {
        // The defaults, NetworkFailure and answered false, stand for "no signal arrived within the
        // wait".
        MemberPriceClient::LoginResult result = MemberPriceClient::LoginResult::NetworkFailure;
        QString reason;
        bool answered = false;
    };

    LoginAnswer Login(const QUrl& base, const QString& user, const QString& password)
    {
        // A fresh client per call keeps no state from an earlier request.
        MemberPriceClient client(base);
        QSignalSpy spy(&client, &MemberPriceClient::loginAnswered);
        // login takes the password by reference and must empty it, so a copy is passed and its
        // emptiness checked right after.
        QString typed = password;
        client.login(user, typed);
        EXPECT_TRUE(typed.isEmpty()) << "the password outlived its request";
        LoginAnswer answer;
        // Checking the spy first covers an answer emitted during login itself. Waiting afterwards
        // would expect a second emission and run into the timeout.
        if (spy.isEmpty() && !spy.wait(kAnswerWaitMs))
            return answer;
        // Exactly one answer per request; a second emission would be a duplicate report.
        EXPECT_EQ(spy.count(), 1);
        answer.answered = true;
        // The signal carries the result first and the reason text second.
        answer.result = spy.at(0).at(0).value<MemberPriceClient::LoginResult>();
        answer.reason = spy.at(0).at(1).toString();
        return answer;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalCatalogueService> m_service;
};

} // namespace

// The service checks the signature and the salted password hash of the decoded values, so an
// accepted login shows that every value arrived as typed.
TEST_F(MemberPriceClientServiceTest, MembersLogInWithWhatTheyTyped)
{
    using R = MemberPriceClient::LoginResult;
    struct Case
    {
        QString user;
        QString password;
        R expected;
    };
    // A password differing only in case, an unknown name and an empty pair must each be Refused,
    // not Unreadable.
    const Case cases[] = {
        { QStringLiteral("demo"), QStringLiteral("wendmoor"), R::Accepted },
        { QStringLiteral("a&b=c 会员"), QStringLiteral("p+w%&=,"), R::Accepted },
        { QStringLiteral("demo"), QStringLiteral("Wendmoor"), R::Refused },
        { QStringLiteral("nobody"), QStringLiteral("wendmoor"), R::Refused },
        { QString(), QString(), R::Refused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.user + u'/' + c.password));
        // Each case sends one login request, which is what makes the log below hold five lines.
        const LoginAnswer answer = Login(m_service->Base(), c.user, c.password);
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.result, c.expected);
    }
    // The service's log keeps every request but no password.
    const QStringList log = m_service->Service().RequestLog();
    // Five lines, one per case; a missing or repeated request shows here.
    ASSERT_EQ(log.size(), 5);
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(QStringLiteral("wendmoor"))) << qPrintable(line);
        // "p%2Bw" is the start of the second password in its encoded form (+ escaped as %2B), so a
        // logged query string would contain it.
        EXPECT_FALSE(line.contains(QStringLiteral("p%2Bw"))) << qPrintable(line);
    }
}

// Any status other than success, and any body above the size limit, must become NetworkFailure
// whatever the body says.
TEST_F(MemberPriceClientServiceTest, LoginRepliesOfTheServiceAreTold)
{
    using R = MemberPriceClient::LoginResult;
    struct Case
    {
        const char* name;
        int status;
        QByteArray body;
        R expected;
    };
    const Case cases[] = {
        { "result 1", 200, R"({"result":1})", R::Accepted },
        { "result \"1\"", 200, R"({"result":"1"})", R::Accepted },
        { "result 0", 200, R"({"result":0})", R::Refused },
        { "result 2", 200, R"({"result":2})", R::Refused },
        { "empty object", 200, "{}", R::Refused },
        { "not JSON", 200, "<html>busy</html>", R::Unreadable },
        { "server error", 500, R"({"result":1})", R::NetworkFailure },
        { "redirect", 302, "", R::NetworkFailure },
        { "reply too large", 200, QByteArray(MemberPriceClient::kMaxReplyBytes + 1, ' '),
            R::NetworkFailure },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The endpoint is replaced on each pass, so each case's status and body are the only
        // answer the client can get.
        AnswerLogins(c.status, c.body);
        const LoginAnswer answer
            = Login(m_service->Base(), QStringLiteral("demo"), QStringLiteral("wendmoor"));
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.result, c.expected);
        // The reason is empty exactly when the service gave a verdict; Unreadable and
        // NetworkFailure must explain themselves to the user.
        EXPECT_EQ(answer.reason.isEmpty(), c.expected == R::Accepted || c.expected == R::Refused);
        // A reason is for the user: never the address with the password in it.
        EXPECT_FALSE(answer.reason.contains(QStringLiteral("wendmoor")))
            << qPrintable(answer.reason);
        EXPECT_FALSE(answer.reason.contains(QStringLiteral("127.0.0.1")))
            << qPrintable(answer.reason);
    }
}

TEST_F(MemberPriceClientServiceTest, AServiceThatIsNotThereIsANetworkFailure)
{
    // The test binds a free local port, notes its number and closes it, so the address points at a
    // port nothing listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
    probe.close();
    const LoginAnswer answer = Login(closed, QStringLiteral("demo"), QStringLiteral("wendmoor"));
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, MemberPriceClient::LoginResult::NetworkFailure);
    // The reason must be exactly this fixed text.
    EXPECT_EQ(answer.reason, QStringLiteral("连接被拒绝"));
}

TEST_F(MemberPriceClientServiceTest, PricesOfTheAskedCodesComeBack)
{
    struct Case
    {
        const char* name;
        QString user;
        QString codes;
        bool ok;
        QList<PriceRow> rows;
    };
    // For "WM-1,nope,WM-1,WM,2" only one row returns. "nope" is unknown, the repeated WM-1 comes
    // back once, and "WM,2" is split into "WM" and "2", neither of which exists.
    const Case cases[] = {
        { "known and unknown codes, a code with a comma is two codes", QStringLiteral("demo"),
            QStringLiteral("WM-1,nope,WM-1,WM,2"), true,
            { { "100.00", "88.00", "WM-1", QStringLiteral("件") } } },
        { "no codes", QStringLiteral("demo"), QString(), true, {} },
        { "not a member", QStringLiteral("nobody"), QStringLiteral("WM-1"), false, {} },
    };
    // The service gives prices only to a member logged in from this address.
    ASSERT_EQ(Login(m_service->Base(), QStringLiteral("demo"), QStringLiteral("wendmoor")).result,
        MemberPriceClient::LoginResult::Accepted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemberPriceClient client(m_service->Base());
        QSignalSpy spy(&client, &MemberPriceClient::pricesAnswered);
        client.requestPrices(c.user, c.codes);
        // The assertion stops the case before spy.at(0) is read from an empty spy.
        ASSERT_TRUE(spy.wait(kAnswerWaitMs));
        EXPECT_EQ(spy.at(0).at(0).toBool(), c.ok);
        EXPECT_EQ(spy.at(0).at(1).value<QList<PriceRow>>(), c.rows);
        // The third argument is the reason, which is empty exactly when the request succeeded.
        EXPECT_EQ(spy.at(0).at(2).toString().isEmpty(), c.ok);
    }
}

TEST_F(MemberPriceClientServiceTest, AnAbortedRequestIsNeverAnswered)
{
    MemberPriceClient client(m_service->Base());
    QSignalSpy logins(&client, &MemberPriceClient::loginAnswered);
    QSignalSpy prices(&client, &MemberPriceClient::pricesAnswered);
    QString password = QStringLiteral("wendmoor");
    client.login(QStringLiteral("demo"), password);
    // The client is busy as soon as login returns, before any answer can arrive.
    EXPECT_TRUE(client.isBusy());
    client.abort();
    // abort clears the busy state at once rather than when the network call ends.
    EXPECT_FALSE(client.isBusy());
    // A new request ends the outstanding one too: only the price request is answered.
    password = QStringLiteral("wendmoor");
    client.login(QStringLiteral("demo"), password);
    // A price request sent while a login is pending ends that login.
    client.requestPrices(QStringLiteral("demo"), QStringLiteral("WM-1"));
    ASSERT_TRUE(prices.wait(kAnswerWaitMs));
    // Zero counts both the aborted login and the one ended by the price request.
    EXPECT_EQ(logins.count(), 0);
    EXPECT_EQ(prices.count(), 1);
}
