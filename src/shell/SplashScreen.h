#pragma once

#include <QRect>
#include <QSize>
#include <QSplashScreen>
#include <QVector>

#include <functional>

class QApplication;
class QPainter;
class QProgressBar;

// The start-up picture with a progress bar along its bottom edge.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 375;

    SplashScreen(QApplication* application, const QPixmap& picture);

    void setProgress(int value);
    int progress() const { return m_nProgress; }
    QProgressBar* progressBar() const { return m_pProgressBar; }

    // The splash's place, centred on a desktop of the given size (integer halves).
    static QRect CentredGeometry(const QSize& desktop);
    // The values the bar shows during start-up: 0, 20, 40, 60, 80 (it never reaches 100).
    static QVector<int> ProgressSteps();
    // Start-up's steps, stepMs apart from the call, with work (building the main window) done
    // while the first step shows rather than after the last. Returns once the last step has
    // shown for stepMs, or when the work is done if it took longer than the whole splash.
    void runSteps(int stepMs, const std::function<void()>& work);

public slots:
    // Repaints at once and lets pending events through, so each step shows although start-up
    // sleeps between steps.
    void progressBarUpdated(int value);

protected:
    void drawContents(QPainter* painter) override;

private:
    QApplication* m_pApplication = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    int m_nProgress = 0;
};
