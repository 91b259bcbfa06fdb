/*
 * Shows the start-up picture with a green progress bar, held at its bottom edge by a stretch in a
 * vertical layout, and paces start-up through fixed steps. runSteps sleeps until each step's
 * deadline, sets the bar, and runs the given work once, right after the first step shows. Each
 * value change reaches progressBarUpdated, which repaints and lets pending events through.
 */
#include "shell/SplashScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

SplashScreen::SplashScreen(QApplication* application, const QPixmap& picture)
    : QSplashScreen(picture)
    , m_pApplication(application)
{
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setVisible(true);
    m_pProgressBar->setAlignment(Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_pProgressBar);

    m_pProgressBar->resize(640, 20);
    m_pProgressBar->setRange(0, 100);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setTextVisible(false);
    m_pProgressBar->setEnabled(true);
    m_pProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal {border: 2px solid #dbf289; border-radius: 3px; background: "
        "white;padding: 1px;} QProgressBar::chunk {background-color: #008800;width: 10px;margin: "
        "0.5px;}"));

    // runSteps blocks the thread in msleep, so without this connection the bar would not show its
    // values between sleeps.
    connect(m_pProgressBar, &QProgressBar::valueChanged, this, &SplashScreen::progressBarUpdated);
}

void SplashScreen::setProgress(int value)
{
    m_nProgress = value;
    m_pProgressBar->setValue(value);
}

QRect SplashScreen::CentredGeometry(const QSize& desktop)
{
    // For example, a 1920x1080 desktop gives x = (1920-500)/2 = 710 and y = (1080-375)/2 = 352, as
    // integer division drops the half.
    return QRect((desktop.width() - kWidth) / 2, (desktop.height() - kHeight) / 2, kWidth, kHeight);
}

QVector<int> SplashScreen::ProgressSteps()
{
    QVector<int> steps;
    for (int i = 0; i < 5; ++i)
        steps << i * 100 / 5;
    return steps;
}

void SplashScreen::runSteps(int stepMs, const std::function<void()>& work)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    const QVector<int> steps = ProgressSteps();
    // Deadlines count from the start, not from the previous step. Time spent in work therefore
    // shortens the later sleeps instead of adding to them, and a deadline already passed is not
    // waited for.
    const auto sleepUntil = [&sinceStart](qint64 ms) {
        const qint64 left = ms - sinceStart.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
    };
    for (int i = 0; i < steps.size(); ++i) {
        // With stepMs 300 the deadlines are 0, 300, 600, 900 and 1200, then a final wait until
        // 1500. If work takes 1000 ms, 20, 40 and 60 follow at once and 80 waits until 1200.
        sleepUntil(qint64(i) * stepMs);
        setProgress(steps[i]);
        if (i == 0 && work)
            work();
    }
    sleepUntil(qint64(steps.size()) * stepMs);
}

void SplashScreen::progressBarUpdated(int)
{
    // repaint paints at once, where update would only schedule a paint.
    repaint();
    QCoreApplication::processEvents();
}

void SplashScreen::drawContents(QPainter* painter)
{
    QSplashScreen::drawContents(painter);
}
