#pragma once

#include <QThread>

class CHomeObject;

// Builds one furniture's shadow data (its face neighbours, through the furniture's shadow switch)
// on a thread of its own, without GL. Created and started by the main render system on the GUI
// thread, where the object lives; the run writes only that furniture's face records. Its
// finished() arrives queued on the GUI thread and is passed on as myfinished(furniture). The
// render system waits for it before the furniture is changed, copied or deleted, and deletes the
// thread object once it has reported.
class CalFurnitureShadowThread : public QThread
{
    Q_OBJECT

public:
    // The furniture is not owned; on is the value handed to its shadow switch.
    CalFurnitureShadowThread(CHomeObject* furniture, bool on);
    ~CalFurnitureShadowThread() override;

    CHomeObject* GetFurniture() const { return m_pFurniture; }

signals:
    void myfinished(CHomeObject* furniture);

protected:
    void run() override;

private slots:
    void doWithFinished();

private:
    CHomeObject* m_pFurniture;
    bool m_bOn;
};
