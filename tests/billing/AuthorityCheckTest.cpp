// The member login and price lookup as the price-list button runs it: the login dialog, the
// catalogue service started here, and the prices written into the document's bills.

#include "billing/AuthorityCheck.h"

#include "DemoCatalogue.h"
#include "building/DataModel.h"
#include "catalogue/ProductRecords.h"
#include "support/LocalCatalogueService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// This is the longest wait, in milliseconds, for a network answer or the end of a run.
constexpr int kAnswerWaitMs = 20000;
// Enough hashing to check the password, little enough for a sanitizer build on a busy machine.
constexpr int kTestHashIterations = 1000;

// Each record has one unit at price "100", and its product code is the code the price list is
// keyed by.
MaterialInfo Record(const QString& name, const QString& code)
{
    MaterialInfo info;
    info.m_name = name;
    info.m_customCode = code;
    info.m_filePath = QStringLiteral("./model/%1.3ds").arg(code); // the bills merge by file
    info.m_categoryName = QStringLiteral("家具");
    info.m_price = QStringLiteral("100");
    info.m_count = 1;
    return info;
}

class AuthorityCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The member file holds one user, "demo", and the password "wendmoor" is the only one
        // accepted.
        ASSERT_TRUE(WriteMemberFile(m_dir.filePath(QStringLiteral("members.json")),
            { { QStringLiteral("demo"), QStringLiteral("wendmoor") } }, kTestHashIterations));
        // WM-BED has both prices and WM-TILE has member price "-1"; WM-NONE, added below, is
        // missing from the list.
        QJsonArray prices;
        prices.append(QJsonObject { { "productCode", "WM-BED" }, { "marketPrice", "3299" },
            { "memberPrice", "2903.12" }, { "productUnit", QStringLiteral("张") } });
        prices.append(QJsonObject { { "productCode", "WM-TILE" }, { "marketPrice", "80" },
            { "memberPrice", "-1" }, { "productUnit", QStringLiteral("平方米") } });
        WritePrices(QJsonDocument(QJsonObject { { "prices", prices } }).toJson());
        // The service serves the files in the temporary directory, so a test can change or remove
        // them after SetUp.
        m_service = std::make_unique<LocalCatalogueService>(m_dir.path());
        ASSERT_TRUE(m_service->IsListening());

        // The global model is saved before it is replaced, and TearDown puts the saved pointer
        // back.
        m_previous = g_pDataModel;
        g_pDataModel = &m_model;
        m_model.m_furnitureList.Merge({ Record(QStringLiteral("床"), QStringLiteral("WM-BED")),
            Record(QStringLiteral("柜"), QStringLiteral("WM-NONE")) });
        m_model.m_materialList.Merge({ Record(QStringLiteral("瓷砖"), QStringLiteral("WM-TILE")) });
    }
    void TearDown() override
    {
        // Emptying the lists and g_objectInfos keeps one test's records out of the next.
        m_model.m_furnitureList.Clear();
        m_model.m_materialList.Clear();
        g_pDataModel = m_previous;
        g_objectInfos.Clear();
    }

    void WritePrices(const QByteArray& body)
    {
        QFile file(m_dir.filePath(QStringLiteral("prices.json")));
        // A failed ASSERT here leaves only this helper, but the failure is still recorded for the
        // test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    }

    // Replaces the service's login endpoint by one answering the body with the status.
    void AnswerLogins(int status, const QByteArray& body)
    {
        m_service->Answer(QLatin1String(MemberPriceClient::kLoginPath), status, "text/html", body);
    }

    // Types the name and password into the open login dialog and confirms.
    static void Confirm(AuthorityCheck& check, const QString& user, const QString& password)
    {
        // The dialog must already be open and visible for the typing and the click to reach it.
        QLogInDialog* dialog = check.loginDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        dialog->userNameEdit()->setText(user);
        dialog->passwordEdit()->setText(password);
        dialog->okButton()->click();
    }

    // Waits until the check has shown a message or finished.
    static bool WaitForAnswer(AuthorityCheck& check, QSignalSpy& finished)
    {
        QDeadlineTimer deadline(kAnswerWaitMs);
        // finished.wait(20) runs the event loop in 20 ms slices, so replies arrive while the loop
        // polls for a message or the end.
        while (!check.lastMessage() && finished.isEmpty()) {
            if (deadline.hasExpired())
                return false;
            finished.wait(20);
        }
        return true;
    }

    MaterialInfo Furniture(int index) const { return m_model.m_furnitureList.GetItems().at(index); }
    MaterialInfo Material(int index) const { return m_model.m_materialList.GetItems().at(index); }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalCatalogueService> m_service;
    CDataModel m_model;
    CDataModel* m_previous = nullptr;
};

} // namespace

// A wrong password is told and the dialog stays for another try; the right one prices the bills.
TEST_F(AuthorityCheckTest, MemberPricesReachBothBillsAfterALogin)
{
    // One AuthorityCheck drives the dialog, the login and the price lookup against the local
    // service.
    AuthorityCheck check(m_service->Base());
    QStringList priced;
    QObject::connect(
        &check, &AuthorityCheck::verifySucced, [&priced](QString& mode) { priced.append(mode); });
    QSignalSpy finished(&check, &AuthorityCheck::finished);
    check.showLoginDialog();

    Confirm(check, QStringLiteral("demo"), QStringLiteral("wrong"));
    ASSERT_TRUE(WaitForAnswer(check, finished));
    ASSERT_NE(check.lastMessage(), nullptr);
    EXPECT_EQ(check.lastMessage()->text(), QStringLiteral("用户名或密码有误"));
    EXPECT_TRUE(check.loginDialog()->isVisible());
    EXPECT_TRUE(check.loginDialog()->passwordEdit()->text().isEmpty());
    // Both the field and the dialog's stored password must be empty after a rejected try.
    EXPECT_TRUE(check.loginDialog()->getPassword().isEmpty())
        << "the password outlived its request";
    // Price mode stays "0" until a login succeeds.
    EXPECT_EQ(check.priceMode(), QStringLiteral("0"));
    // The message box is closed and its close handled before the second try.
    check.lastMessage()->close();
    QCoreApplication::processEvents();

    Confirm(check, QStringLiteral("demo"), QStringLiteral("wendmoor"));
    // A successful login ends the run, so this waits for finished directly.
    ASSERT_TRUE(finished.wait(kAnswerWaitMs));
    ASSERT_EQ(priced.count(), 1);
    EXPECT_EQ(priced.at(0), QStringLiteral("1"));
    EXPECT_EQ(check.priceMode(), QStringLiteral("1"));
    EXPECT_FALSE(check.loginDialog() && check.loginDialog()->isVisible());
    // The codes come from the furniture list, then the material list, joined by commas.
    EXPECT_EQ(check.productCodes(), QStringLiteral("WM-BED,WM-NONE,WM-TILE"));

    EXPECT_EQ(Furniture(0).m_memberPrice, QStringLiteral("2903.12"));
    EXPECT_EQ(Furniture(0).m_memberUnit, QStringLiteral("张"));
    EXPECT_TRUE(Furniture(1).m_memberPrice.isEmpty()) << "a code without a price changes nothing";
    EXPECT_EQ(Material(0).m_memberPrice, QStringLiteral("0")) << "\"-1\" means no member price";
    EXPECT_EQ(Material(0).m_memberUnit, QStringLiteral("平方米"));
}

// Failures that used to read as a wrong password say what happened; nothing is priced.
TEST_F(AuthorityCheckTest, ALoginThatCannotBeMadeIsToldApart)
{
    // The port is bound and then released, so connecting to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();

    struct Case
    {
        const char* name;
        QUrl base;
        const char* loginReply; // what the service's login answers; null: its own answer
        const char* messageStart;
    };
    // In the second case the empty reply is answered with status 500; in the third, the HTML page
    // comes with status 200.
    const Case cases[] = {
        { "no service", nobody, nullptr, "无法连接会员价格服务" },
        { "a server error", m_service->Base(), "", "无法连接会员价格服务" },
        { "a page that is no login reply", m_service->Base(), "<html>login</html>", "登录失败" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The replaced login endpoint stays in place for later cases, which is why the first case,
        // which uses an unreachable address, comes first.
        if (c.loginReply)
            AnswerLogins(*c.loginReply ? 200 : 500, c.loginReply);
        // A fresh check per case keeps each case's messages and signal counts apart.
        AuthorityCheck check(c.base);
        QStringList priced;
        QObject::connect(&check, &AuthorityCheck::verifySucced,
            [&priced](QString& mode) { priced.append(mode); });
        QSignalSpy finished(&check, &AuthorityCheck::finished);
        check.showLoginDialog();
        Confirm(check, QStringLiteral("demo"), QStringLiteral("wendmoor"));
        ASSERT_TRUE(WaitForAnswer(check, finished));
        ASSERT_NE(check.lastMessage(), nullptr);
        EXPECT_TRUE(check.lastMessage()->text().startsWith(QString::fromUtf8(c.messageStart)))
            << qPrintable(check.lastMessage()->text());
        EXPECT_FALSE(check.lastMessage()->text().contains(QStringLiteral("wendmoor")))
            << "the message quotes the address with the password";
        EXPECT_TRUE(check.loginDialog()->isVisible());
        EXPECT_TRUE(priced.isEmpty());

        // Closing the dialog ends the run without a bill.
        check.loginDialog()->cancelButton()->click();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(priced.isEmpty());
    }
    // After all three failures, not one record has been priced.
    EXPECT_TRUE(Furniture(0).m_memberPrice.isEmpty());
}

// A failed lookup leaves every price as it was and says so; the bill opens with catalogue prices.
TEST_F(AuthorityCheckTest, AFailedPriceLookupChangesNothing)
{
    // Without the price file the lookup fails after a good login; the preset "1999" shows that
    // existing prices survive.
    QFile::remove(m_dir.filePath(QStringLiteral("prices.json")));
    m_model.m_furnitureList.GetItems()[0].m_memberPrice = QStringLiteral("1999");
    AuthorityCheck check(m_service->Base());
    QStringList priced;
    QObject::connect(
        &check, &AuthorityCheck::verifySucced, [&priced](QString& mode) { priced.append(mode); });
    QSignalSpy finished(&check, &AuthorityCheck::finished);
    check.showLoginDialog();
    Confirm(check, QStringLiteral("demo"), QStringLiteral("wendmoor"));
    ASSERT_TRUE(finished.wait(kAnswerWaitMs));
    ASSERT_EQ(priced.count(), 1);
    // Mode "0" means the bill opens with catalogue prices even though the login succeeded.
    EXPECT_EQ(priced.at(0), QStringLiteral("0"));
    ASSERT_NE(check.lastMessage(), nullptr);
    EXPECT_TRUE(check.lastMessage()->text().startsWith(QStringLiteral("会员价格查询失败")));
    EXPECT_EQ(Furniture(0).m_memberPrice, QStringLiteral("1999"));
    EXPECT_TRUE(Material(0).m_memberPrice.isEmpty());
}
