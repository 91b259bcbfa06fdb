#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class CHomeObject;
class QThread;
struct Prepared3dsModel;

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
    ~Utils() override;

    // Reads the 3DS file into the target's mesh. On failure emits Load3dsFail with the user's
    // message and returns false; the target is then unchanged. Backslashes in the path are read
    // as slashes. Callable from loader threads. A model offered for that path on this thread
    // (OfferPrepared) is used instead of the file: same result, same messages.
    bool Load3ds(CHomeObject* target, const QString& path);

    // Hands a model read ahead on a worker to the next Load3ds of its path on the calling thread
    // (the placement of a dropped item), which then only fills the object and uploads the
    // textures. One offer at a time, taken once; an incomplete one is never used.
    void OfferPrepared(std::unique_ptr<Prepared3dsModel> prepared);
    // Drops an offer that was not taken.
    void WithdrawPrepared();

signals:
    void Load3dsFail(QString message);

private:
    Utils();
    std::unique_ptr<Prepared3dsModel> TakePrepared(const QString& modelPath);

    QMutex m_offerMutex;
    std::unique_ptr<Prepared3dsModel> m_offer;
    QThread* m_offerThread = nullptr;
};

// Offers a prepared model to Utils::Load3ds for as long as it lives.
class Prepared3dsOffer
{
public:
    explicit Prepared3dsOffer(std::unique_ptr<Prepared3dsModel> prepared);
    ~Prepared3dsOffer();
    Prepared3dsOffer(const Prepared3dsOffer&) = delete;
    Prepared3dsOffer& operator=(const Prepared3dsOffer&) = delete;

private:
    bool m_offered = false;
};

// The path with every backslash turned into a slash.
QString NormalizeSlashes(const QString& path);

// Captions of the catalogue's product fields by key; the two-digit prefix orders the fields.
QMap<QString, QString> ProductFieldCaptions();

// The smallest power of two that is at least n (1 for n <= 1), at most 2^30.
int NextPowerOfTwo(int n);
