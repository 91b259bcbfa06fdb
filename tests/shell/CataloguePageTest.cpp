// The catalogue page of the project's own service, with the demo catalogue, in the left pane's
// web view: every item is listed as a drag source with its picture, every house template as the
// address of its package.

#include "shell/WebView.h"

#include "support/LocalCatalogueService.h"
#include "support/PageScript.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(CataloguePageTest, TheDemoCatalogueIsListedWithPicturesAsDragSources)
{
    PrepareWebEngineEnvironment();
    const QString folder = QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR);
    const QStringList ids = QDir(folder + QStringLiteral("/items")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_GE(ids.size(), 12) << "the demo catalogue is not written";
    LocalCatalogueService service(folder);
    ASSERT_TRUE(service.IsListening());

    WebView view(nullptr, service.Base().resolved(QUrl(QStringLiteral("wendmoor/"))));
    view.resize(360, 900);
    view.show();
    bool finished = false;
    bool ok = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
        finished = true;
        ok = result;
    });
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(view.IsShowingOfflineMessage());

    // Each card: the text it drags, and whether its picture has arrived and decoded.
    const QString script = QStringLiteral(
        "JSON.stringify(Array.from(document.querySelectorAll('[data-drag]')).map(function (card) {"
        "  var img = card.querySelector('img');"
        "  return { drag: card.dataset.drag, draggable: card.draggable,"
        "           picture: !!img && img.complete && img.naturalWidth > 0 }; }))");
    QJsonArray cards;
    ASSERT_TRUE(WaitFor([&] {
        cards = QJsonDocument::fromJson(RunPageScript(view.page(), script).toString().toUtf8()).array();
        for (const QJsonValue& card : cards) {
            if (!card.toObject().value(QStringLiteral("picture")).toBool())
                return false;
        }
        return !cards.isEmpty();
    })) << "not every picture arrived";

    std::set<QString> listed;
    for (const QJsonValue& value : cards) {
        const QJsonObject card = value.toObject();
        listed.insert(card.value(QStringLiteral("drag")).toString());
        EXPECT_TRUE(card.value(QStringLiteral("draggable")).toBool());
    }
    EXPECT_EQ(listed, std::set<QString>(ids.begin(), ids.end()));
    EXPECT_EQ(cards.size(), ids.size());

    // The house templates' cards drag the whole address of their package, which the service
    // serves (the page's own script answers a drag's start).
    const QString dragTexts = QStringLiteral(
        "JSON.stringify(Array.from(document.querySelectorAll('[data-template]')).map(function (card) {"
        "  var data = new DataTransfer();"
        "  card.dispatchEvent(new DragEvent('dragstart', { dataTransfer: data }));"
        "  return data.getData('text/plain'); }))");
    const QJsonArray addresses
        = QJsonDocument::fromJson(RunPageScript(view.page(), dragTexts).toString().toUtf8()).array();
    QStringList expected;
    for (const QString& name : QDir(folder + QStringLiteral("/templates")).entryList({ "*.zip" }, QDir::Files))
        expected.append(service.Base().resolved(QUrl(QStringLiteral("templates/") + name)).toString());
    ASSERT_FALSE(expected.isEmpty()) << "the demo catalogue has no house template";
    QStringList dragged;
    for (const QJsonValue& address : addresses)
        dragged.append(address.toString());
    dragged.sort();
    expected.sort();
    EXPECT_EQ(dragged, expected);

    // The template cards showed no picture and their file names ("flat-one-bedroom"): each
    // shows its plan and the name its project opens under.
    const QString templateCards = QStringLiteral(
        "JSON.stringify(Array.from(document.querySelectorAll('[data-template]')).map(function "
        "(card) {"
        "  var img = card.querySelector('img');"
        "  return { name: card.querySelector('.name').textContent,"
        "           picture: !!img && img.complete && img.naturalWidth > 0 }; }))");
    QJsonArray shown;
    ASSERT_TRUE(WaitFor([&] {
        shown = QJsonDocument::fromJson(RunPageScript(view.page(), templateCards).toString().toUtf8())
                    .array();
        for (const QJsonValue& card : shown) {
            if (!card.toObject().value(QStringLiteral("picture")).toBool())
                return false;
        }
        return !shown.isEmpty();
    })) << "not every template picture arrived";
    QStringList names;
    for (const QJsonValue& card : shown)
        names.append(card.toObject().value(QStringLiteral("name")).toString());
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("一室一厅"), QStringLiteral("两室一厅") }));
}
