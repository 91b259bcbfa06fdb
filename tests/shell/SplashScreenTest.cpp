#include "shell/SplashScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProgressBar>
#include <QThread>

#include <gtest/gtest.h>

TEST(SplashScreen, StepsStopShortOfTheEnd)
{
    const QVector<int> expected = {0, 20, 40, 60, 80};
    EXPECT_EQ(SplashScreen::ProgressSteps(), expected);
}

TEST(SplashScreen, CentredOnTheDesktop)
{
    EXPECT_EQ(SplashScreen::CentredGeometry(QSize(1024, 768)), QRect(QPoint(262, 196), QPoint(761, 570)));
    // Odd halves are cut towards zero.
    EXPECT_EQ(SplashScreen::CentredGeometry(QSize(1601, 1001)).topLeft(), QPoint(550, 313));
}

TEST(SplashScreen, ProgressShowsOnTheBar)
{
    QPixmap picture(SplashScreen::kWidth, SplashScreen::kHeight);
    picture.fill(Qt::darkBlue);
    SplashScreen splash(qApp, picture);
    QProgressBar* bar = splash.progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_FALSE(bar->isTextVisible());
    splash.show();
    for (int step : SplashScreen::ProgressSteps()) {
        splash.setProgress(step);
        EXPECT_EQ(bar->value(), step);
        EXPECT_EQ(splash.progress(), step);
    }
    // The bar lies along the bottom edge.
    EXPECT_EQ(bar->geometry().bottom(), splash.height() - 1);
}

// Regression: start-up slept through the whole splash and only then built the main window, so
// the window came seconds after the splash had ended on a busy machine. The work now runs while
// the first step shows, and the splash still shows every step and lasts its full length.
TEST(SplashScreen, WorkRunsDuringTheFirstStepAndTheSplashKeepsItsLength)
{
    QPixmap picture(SplashScreen::kWidth, SplashScreen::kHeight);
    picture.fill(Qt::darkBlue);
    SplashScreen splash(qApp, picture);
    splash.show();
    QVector<int> shown;
    QObject::connect(splash.progressBar(), &QProgressBar::valueChanged,
        [&shown](int value) { shown << value; });
    splash.setProgress(5); // so that the first step, 0, is a change the bar reports
    shown.clear();

    constexpr int kStepMs = 40;
    int progressDuringWork = -1;
    bool visibleDuringWork = false;
    QElapsedTimer timer;
    timer.start();
    splash.runSteps(kStepMs, [&] {
        progressDuringWork = splash.progress();
        visibleDuringWork = splash.isVisible();
    });
    const qint64 elapsed = timer.elapsed();

    EXPECT_EQ(progressDuringWork, 0);
    EXPECT_TRUE(visibleDuringWork);
    EXPECT_EQ(shown, SplashScreen::ProgressSteps());
    EXPECT_GE(elapsed, 5 * kStepMs);
}

// Work longer than the whole splash: every step still shows, and nothing waits after the work.
TEST(SplashScreen, WorkLongerThanTheSplashStillShowsEveryStep)
{
    QPixmap picture(SplashScreen::kWidth, SplashScreen::kHeight);
    SplashScreen splash(qApp, picture);
    splash.show();
    QVector<int> shown;
    QObject::connect(splash.progressBar(), &QProgressBar::valueChanged,
        [&shown](int value) { shown << value; });
    splash.setProgress(5);
    shown.clear();
    splash.runSteps(10, [] { QThread::msleep(80); });
    EXPECT_EQ(shown, SplashScreen::ProgressSteps());
    EXPECT_EQ(splash.progress(), 80);
}
