#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class CHomeObject;

// Reports failed model loads through a signal, so a loader thread can tell the GUI thread (the GL
// view shows the message). One instance for the whole run.
class Utils : public QObject
{
    Q_OBJECT

public:
    // Makes the instance; the application calls it on the GUI thread at start-up so the instance
    // lives there. Returns the instance.
    static Utils* CreateInstance();
    // The instance; safe from any thread (made on first use if start-up did not make it).
    static Utils* GetInstance();

    // Reads the 3DS file into the target's mesh. On failure emits Load3dsFail with the user's
    // message and returns false; the target is then unchanged. Backslashes in the path are read
    // as slashes. Callable from loader threads.
    bool Load3ds(CHomeObject* target, const QString& path);

signals:
    void Load3dsFail(QString message);

private:
    Utils() = default;
};

// The path with every backslash turned into a slash.
QString NormalizeSlashes(const QString& path);

// Captions of the catalogue's product fields by key; the two-digit prefix orders the fields.
QMap<QString, QString> ProductFieldCaptions();

// The smallest power of two that is at least n (1 for n <= 1), at most 2^30.
int NextPowerOfTwo(int n);
