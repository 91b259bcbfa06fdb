/*
 * Utils is one process-wide QObject that loads 3DS models into CHomeObject targets and reports
 * failures through Load3dsFail. A model read ahead can be handed over with OfferPrepared, usually
 * through a Prepared3dsOffer guard. Load3ds then takes it through TakePrepared, but only on the
 * offering thread and only for a complete offer of the same normalised path; otherwise it reads
 * the file. All offer state sits behind m_offerMutex. The file also holds small helpers for
 * slashes, product captions and rounding up to a power of two.
 */
#include "models/Utils.h"

#include "models/LoadHomeObject3ds.h"
#include "models/Prepared3dsModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QThread>

#include <exception>

// Only forces the static in GetInstance into being; calling it first on the GUI thread makes the
// moveToThread step unnecessary.
Utils* Utils::CreateInstance()
{
    return GetInstance();
}

Utils* Utils::GetInstance()
{
    // A function-local static is made exactly once even when loader threads race for it.
    static Utils* const instance = [] {
        auto* utils = new Utils;
        // Should a loader thread make it, it still belongs to the GUI thread, which outlives it.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (utils->thread() != app->thread())
                utils->moveToThread(app->thread());
        }
        return utils;
    }();
    return instance;
}

Utils::Utils() = default;
Utils::~Utils() = default;

bool Utils::Load3ds(CHomeObject* target, const QString& path)
{
    const QString modelPath = NormalizeSlashes(path);
    std::unique_ptr<Prepared3dsModel> prepared = TakePrepared(modelPath);
    QString message;
    // With an offer, its found flag stands in for the disk check, so an offer for a missing file
    // takes the not-found branch without touching the disk.
    if (prepared ? prepared->found : QFile::exists(modelPath)) {
        QString reason;
        if (prepared && prepared->model) {
            if (target)
                FillHomeObjectFromPrepared3ds(*target, std::move(prepared->model), prepared->textures);
            return true;
        }
        // An offer without a model carries its own read error, and the file is not read a second
        // time.
        if (prepared) {
            reason = prepared->error;
        } else {
            try {
                // Failure arrives as an exception and is caught here so it does not escape a
                // loader thread. An exception of unknown type leaves reason empty, which gives the
                // shorter warning.
                LoadHomeObjectFrom3ds(target, modelPath);
                return true;
            } catch (const std::exception& error) {
                reason = QString::fromUtf8(error.what());
            } catch (...) {
            }
        }
        if (reason.isEmpty())
            qWarning().noquote() << "3DS model" << modelPath << "could not be read";
        else
            qWarning().noquote() << "3DS model" << modelPath << "could not be read:" << reason;
        message = tr("无法解析3DS") + modelPath;
    } else {
        qWarning().noquote() << "model:" << modelPath << "not found";
        message = tr("无法找到3DS文件") + modelPath;
    }
    // Reached from both failure branches, so each failed call emits exactly once.
    emit Load3dsFail(message);
    return false;
}

void Utils::OfferPrepared(std::unique_ptr<Prepared3dsModel> prepared)
{
    QMutexLocker lock(&m_offerMutex);
    // A second offer replaces the first one, which is then freed.
    m_offer = std::move(prepared);
    m_offerThread = QThread::currentThread();
}

void Utils::WithdrawPrepared()
{
    // Declared before the locker so that the dropped model is destroyed after the mutex is
    // released.
    std::unique_ptr<Prepared3dsModel> dropped;
    QMutexLocker lock(&m_offerMutex);
    dropped = std::move(m_offer);
    m_offerThread = nullptr;
}

std::unique_ptr<Prepared3dsModel> Utils::TakePrepared(const QString& modelPath)
{
    QMutexLocker lock(&m_offerMutex);
    // Loader threads reading the same file meanwhile read it themselves.
    if (!m_offer || m_offerThread != QThread::currentThread() || !m_offer->complete
        || m_offer->path != modelPath)
        return nullptr;
    // Moving m_offer out leaves it null, so an offer can be taken only once.
    m_offerThread = nullptr;
    return std::move(m_offer);
}

Prepared3dsOffer::Prepared3dsOffer(std::unique_ptr<Prepared3dsModel> prepared)
{
    // A null model offers nothing and sets no flag, so the destructor withdraws nothing.
    if (!prepared)
        return;
    Utils::GetInstance()->OfferPrepared(std::move(prepared));
    m_offered = true;
}

Prepared3dsOffer::~Prepared3dsOffer()
{
    if (m_offered)
        Utils::GetInstance()->WithdrawPrepared();
}

QString NormalizeSlashes(const QString& path)
{
    QString normalised = path;
    // For example, a\b\c.3ds becomes a/b/c.3ds.
    normalised.replace(u'\\', u'/');
    return normalised;
}

QMap<QString, QString> ProductFieldCaptions()
{
    // QMap orders these by key, not by caption, so ordering by the two-digit prefix is up to the
    // caller.
    return {
        { QStringLiteral("name"), QStringLiteral("01名称") },
        { QStringLiteral("categoryname"), QStringLiteral("02分类名称") },
        { QStringLiteral("categorypath"), QStringLiteral("03分类目录") },
        { QStringLiteral("brandname"), QStringLiteral("04商标名称") },
        { QStringLiteral("model"), QStringLiteral("05模型编号") },
        { QStringLiteral("keywords"), QStringLiteral("06关键字") },
        { QStringLiteral("label"), QStringLiteral("07标签") },
        { QStringLiteral("spec"), QStringLiteral("08规格") },
        { QStringLiteral("bulks"), QStringLiteral("09大小") },
        { QStringLiteral("price"), QStringLiteral("10价格") },
        { QStringLiteral("unit"), QStringLiteral("11单位") },
        { QStringLiteral("weight"), QStringLiteral("12重量") },
        { QStringLiteral("madein"), QStringLiteral("13生产地") },
        { QStringLiteral("color"), QStringLiteral("14颜色") },
        { QStringLiteral("stylename"), QStringLiteral("15风格") },
        { QStringLiteral("appliance"), QStringLiteral("16应用") },
        { QStringLiteral("length"), QStringLiteral("17长度") },
        { QStringLiteral("width"), QStringLiteral("18宽度") },
        { QStringLiteral("height"), QStringLiteral("19高度") },
        { QStringLiteral("position"), QStringLiteral("20位置") },
    };
}

int NextPowerOfTwo(int n)
{
    // The cap stops value*2 from overflowing int. Tracing n = 5 gives 1, 2, 4, 8 and a result of
    // 8; any n above 2^30 gives 2^30.
    constexpr int kLargest = 1 << 30;
    int value = 1;
    while (value < n && value < kLargest)
        value *= 2;
    return value;
}
