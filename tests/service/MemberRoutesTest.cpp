// The member login and price endpoints of the catalogue service: password hashes, signatures,
// the member list and price list of its folder, and a log without passwords.

#include "support/LocalCatalogueService.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPasswordDigestor>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

QJsonObject Member(const QString& name, const QString& password, int iterations = 1000,
    const QString& algorithm = QStringLiteral("pbkdf2-sha256"))
{
    const QByteArray salt = "salt of " + name.toUtf8();
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, std::max(iterations, 1), 32);
    return QJsonObject { { "userName", name }, { "algorithm", algorithm },
        { "iterations", iterations }, { "salt", QString::fromLatin1(salt.toHex()) },
        { "hash", QString::fromLatin1(hash.toHex()) } };
}

class MemberRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QJsonObject broken = Member(QStringLiteral("short"), QStringLiteral("pw"));
        broken["hash"] = QStringLiteral("abcd");
        Write("members.json",
            QJsonObject { { "members",
                QJsonArray { Member(QStringLiteral("demo"), QStringLiteral("wendmoor")),
                    Member(
                        QStringLiteral("md5"), QStringLiteral("pw"), 1000, QStringLiteral("md5")),
                    Member(QStringLiteral("zero"), QStringLiteral("pw"), 0), broken } } });
        Write("prices.json",
            QJsonObject { { "prices",
                QJsonArray { QJsonObject { { "productCode", "A" }, { "memberPrice", "8" } },
                    QJsonObject { { "productCode", "B" }, { "memberPrice", "9" } } } } });
        m_service = std::make_unique<LocalCatalogueService>(m_dir.path());
        ASSERT_TRUE(m_service->IsListening());
    }

    void Write(const char* name, const QJsonObject& object)
    {
        QFile file(m_dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }

    // GET of the path with the keys (prefix added) and, unless told not to, their signature.
    std::pair<int, QJsonObject> Get(const char* path, const char* prefix, const Pairs& values,
        bool sign = true, const QString& badSign = QString())
    {
        QByteArray query;
        QString signedText;
        for (const auto& value : values) {
            query += (query.isEmpty() ? "" : "&") + QByteArray(prefix) + value.first.toLatin1()
                + '=' + QUrl::toPercentEncoding(value.second);
            signedText += value.second;
        }
        if (sign) {
            const QByteArray digest = badSign.isEmpty()
                ? QCryptographicHash::hash(signedText.toUtf8(), QCryptographicHash::Md5).toHex()
                : badSign.toLatin1();
            query += '&' + QByteArray(prefix) + "sign=" + digest;
        }
        QUrl url = m_service->Base();
        url.setPath(QLatin1String(path));
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(20000));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return { status, body };
    }

    std::pair<int, QJsonObject> Login(const QString& user, const QString& password,
        bool sign = true, const QString& badSign = QString())
    {
        return Get("/external/externalAction!login.action", "loginVo.",
            { { "platform", "01" }, { "userName", user }, { "password", password },
                { "requestTime", "1000" } },
            sign, badSign);
    }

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
    for (const QString& line : m_service->Service().RequestLog()) {
        EXPECT_TRUE(line.contains(QStringLiteral("loginVo.password=(hidden)"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("wendmoor"))) << qPrintable(line);
    }
}

TEST_F(MemberRoutesTest, PricesAnswerEachKnownCodeOnceInTheOrderAsked)
{
    const auto reply = Prices(QStringLiteral("demo"), QStringLiteral("B,X,A,B"));
    ASSERT_EQ(reply.first, 200);
    const QJsonArray rows = reply.second.value("prices").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value("productCode").toString(), QStringLiteral("B"));
    EXPECT_EQ(rows[1].toObject().value("productCode").toString(), QStringLiteral("A"));
    EXPECT_EQ(rows[1].toObject().value("memberPrice").toString(), QStringLiteral("8"));

    EXPECT_EQ(Prices(QStringLiteral("guest"), QStringLiteral("A")).first, 403);
    QFile::remove(m_dir.filePath(QStringLiteral("prices.json")));
    EXPECT_EQ(Prices(QStringLiteral("demo"), QStringLiteral("A")).first, 503);
    QFile::remove(m_dir.filePath(QStringLiteral("members.json")));
    EXPECT_EQ(Login(QStringLiteral("demo"), QStringLiteral("wendmoor")).first, 503);
}
