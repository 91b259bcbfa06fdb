#include "shell/PlainKeyScope.h"

#include "editing/GLWidget.h"
#include "shell/MainViewWidget3.h"
#include "shell/MainWindow.h"
#include "shell/RightWidget.h"
#include "shell/StaticObjects.h"
#include "shell/WebView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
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

namespace {

// A text field as the catalogue page's search box is one: it takes typed text (its input method
// is on) but does not claim plain keys before the window's shortcuts are tried.
class PageTextField : public QWidget
{
public:
    explicit PageTextField(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        return query == Qt::ImEnabled ? QVariant(true) : QWidget::inputMethodQuery(query);
    }
    QString typed;

protected:
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

struct MainWindowKeysTest : ::testing::Test
{
    QString previousFolder;
    void SetUp() override
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    }
    void TearDown() override
    {
        g_stylePath = QStringLiteral("./style/bluestyle");
        QDir::setCurrent(previousFolder);
    }
};

} // namespace

// Regression: B, F and O acted while the user typed elsewhere (a path typed into a text field
// threw the window into full screen). They keep working in the window itself.
TEST_F(MainWindowKeysTest, SingleKeysActOnTheWindowOnly)
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    GLWidget* view = window.centralView()->GetGLView();
    ASSERT_NE(view, nullptr);
    auto* pageField = new PageTextField(&window);
    auto* lineEdit = new QLineEdit(&window);
    pageField->show();
    lineEdit->show();
    RightWidget* pane = window.rightWidget();

    struct Case
    {
        const char* situation;
        QWidget* focus;
        Qt::Key key;
        QPushButton* button;
        bool fires;
    };
    const Case cases[] = {
        { "page text field, F", pageField, Qt::Key_F, pane->fullScreenButton(), false },
        { "page text field, B", pageField, Qt::Key_B, pane->drawWallButton(), false },
        { "page text field, O", pageField, Qt::Key_O, pane->exportPictureButton(), false },
        { "line edit, F", lineEdit, Qt::Key_F, pane->fullScreenButton(), false },
        { "3D view, B", view, Qt::Key_B, pane->drawWallButton(), true },
        { "read-only help page, B", pane->helpBrowser(), Qt::Key_B, pane->drawWallButton(), true },
        { "3D view, F", view, Qt::Key_F, pane->fullScreenButton(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        int pressed = 0;
        int clicked = 0;
        const QMetaObject::Connection onPress
            = QObject::connect(c.button, &QPushButton::pressed, [&pressed] { ++pressed; });
        const QMetaObject::Connection onClick
            = QObject::connect(c.button, &QPushButton::clicked, [&clicked] { ++clicked; });
        QTest::keyClick(c.focus, c.key);
        // A shortcut presses its button at once and clicks it a moment later.
        EXPECT_EQ(pressed, c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked == 1; }, 5000));
        }
        QObject::disconnect(onPress);
        QObject::disconnect(onClick);
    }
    EXPECT_EQ(pageField->typed, QStringLiteral("fbo"));
    EXPECT_EQ(lineEdit->text(), QStringLiteral("f"));
    EXPECT_TRUE(window.isFullScreen());
    window.leaveFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A dialog opening over the window takes the keys even before it is active.
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    EXPECT_FALSE(PlainKeyScope::KeysAllowed(&window));
    view->setFocus();
    int pressed = 0;
    QObject::connect(pane->fullScreenButton(), &QPushButton::pressed, [&pressed] { ++pressed; });
    QTest::keyClick(view, Qt::Key_F);
    EXPECT_EQ(pressed, 0);
    dialog.close();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(PlainKeyScope::KeysAllowed(&window));

    // So does an open menu.
    QMenu menu(&window);
    menu.addAction(QStringLiteral("x"));
    menu.popup(window.geometry().center());
    EXPECT_FALSE(PlainKeyScope::KeysAllowed(&window));
    menu.close();
}
