#include "shell/SplashScreen.h"

#include <QApplication>
#include <QPixmap>
#include <QProgressBar>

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
