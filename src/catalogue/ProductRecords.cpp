/*
 * Keeps catalogue product records as byte-keyed field maps and holds the process-wide list of them
 * behind one mutex. MakeObjectInfo builds a record and AddObjectInfo appends it to g_objectInfos
 * unless its id is already listed. Readers get copies taken under the lock, so no reference into
 * the list outlives a call.
 */
#include "catalogue/ProductRecords.h"

namespace {

constexpr char kIdKey[] = "id";

} // namespace

ObjectInfoList g_objectInfos;

void ObjectInfo::Set(const QByteArray& key, const QByteArray& value)
{
    m_fields[key] = value;
}

QByteArray ObjectInfo::Get(const QByteArray& key)
{
    // operator[] inserts the key with an empty value when it is absent, which is how Get grows the
    // record.
    return m_fields[key];
}

QByteArray ObjectInfo::Value(const QByteArray& key) const
{
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? QByteArray() : it->second;
}

std::vector<ObjectInfo::Field> ObjectInfo::GetAllFields() const
{
    // A std::map iterates in byte-wise key order, so the vector comes out sorted by key.
    return std::vector<Field>(m_fields.begin(), m_fields.end());
}

ObjectInfo MakeObjectInfo(
    const QString& id, const QMap<QString, QString>& description, const QString& filePath)
{
    // Later Set calls overwrite earlier ones: given id "a" and a description holding id "b", the
    // record ends with id "b".
    ObjectInfo record;
    record.Set(kIdKey, id.toUtf8());
    for (auto it = description.cbegin(); it != description.cend(); ++it)
        record.Set(it.key().toUtf8(), it.value().toUtf8());
    record.Set(QByteArrayLiteral("文件路径"), filePath.toUtf8());
    return record;
}

bool ObjectInfoList::Add(const ObjectInfo& record, const QString& id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const ObjectInfo& listed : m_records) {
        // Value() rather than Get(): looking a record up must not add keys to it.
        if (QString::fromUtf8(listed.Value(kIdKey)) == id)
            return false;
    }
    m_records.push_back(record);
    return true;
}

void ObjectInfoList::Clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}

int ObjectInfoList::Count() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_records.size());
}

ObjectInfo ObjectInfoList::At(int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        return ObjectInfo();
    // A copy is returned because the lock ends with the call and another thread may change the
    // vector right after.
    return m_records[static_cast<size_t>(index)];
}

std::vector<ObjectInfo> ObjectInfoList::Records() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

bool ObjectInfoList::FindByValue(
    const QByteArray& key, const QByteArray& value, ObjectInfo* found) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const ObjectInfo& listed : m_records) {
        // Contains is checked first so that an empty value matches only records holding the key,
        // not every record that lacks it.
        if (listed.Contains(key) && listed.Value(key) == value) {
            if (found)
                *found = listed;
            return true;
        }
    }
    return false;
}

std::vector<QByteArray> ObjectInfoList::ValuesOf(const QByteArray& key) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<QByteArray> values;
    values.reserve(m_records.size());
    for (const ObjectInfo& listed : m_records)
        values.push_back(listed.Value(key));
    return values;
}

bool AddObjectInfo(const ObjectInfo& record, const QString& id)
{
    return g_objectInfos.Add(record, id);
}

void ClearObjectInfos()
{
    g_objectInfos.Clear();
}
