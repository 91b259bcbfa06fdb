#include "shell/PlainKeyScope.h"

#include "shell/WebView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// Runs script in the page and waits for it to finish.
bool RunScript(QWebEngineView& view, const QString& script)
{
    bool done = false;
    view.page()->runJavaScript(script, [&done](const QVariant&) { done = true; });
    return QTest::qWaitFor([&done] { return done; }, 10000);
}

} // namespace

TEST(PlainKeyScope, WidgetsTakeTypedTextWhenTheyAreEditable)
{
    QLineEdit edit;
    QLineEdit readOnlyEdit;
    readOnlyEdit.setReadOnly(true);
    QTextBrowser browser;
    QWidget plain;
    EXPECT_TRUE(PlainKeyScope::TakesTypedText(&edit));
    EXPECT_FALSE(PlainKeyScope::TakesTypedText(&readOnlyEdit));
    EXPECT_FALSE(PlainKeyScope::TakesTypedText(&browser));
    EXPECT_FALSE(PlainKeyScope::TakesTypedText(&plain));
    EXPECT_FALSE(PlainKeyScope::TakesTypedText(nullptr));
}

// The catalogue page's text fields do not claim plain keys from the window's shortcuts; they
// are known by their input method, which is on only while a field of the page has the focus.
TEST(PlainKeyScope, TheCataloguePageTakesTypedTextWhileAFieldHasTheFocus)
{
    PrepareWebEngineEnvironment();
    WebView view(nullptr, QUrl(QStringLiteral("about:blank")));
    view.resize(400, 300);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
    view.setHtml(QStringLiteral("<html><body><input id='q'><p>目录</p></body></html>"));
    ASSERT_TRUE(QTest::qWaitFor([&loaded] { return loaded; }, 20000));
    view.setFocus();

    ASSERT_TRUE(RunScript(view, QStringLiteral("document.getElementById('q').focus()")));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return PlainKeyScope::TakesTypedText(QApplication::focusWidget()); }, 10000));
    ASSERT_TRUE(RunScript(view, QStringLiteral("document.getElementById('q').blur()")));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !PlainKeyScope::TakesTypedText(QApplication::focusWidget()); }, 10000));
}
