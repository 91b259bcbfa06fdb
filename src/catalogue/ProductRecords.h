#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

// One catalogue product that the current project uses: the item's fields as key and value texts
// (UTF-8), ordered byte-wise by key. Keys in use: "id" (the catalogue item id, or a model file's
// name up to its first '.'), every key of the item's JSON description, and "文件路径" (the path of
// the item's main file).
class ObjectInfo
{
public:
    using Field = std::pair<QByteArray, QByteArray>;

    ObjectInfo() = default;

    // Stores the pair; an existing key gets the new value.
    void Set(const QByteArray& key, const QByteArray& value);

    // The key's value. A key the record lacks is added with an empty value, so reading a missing
    // key grows the record (callers rely on seeing every key they asked for in GetAllFields).
    QByteArray Get(const QByteArray& key);

    // The key's value, or an empty text; never changes the record.
    QByteArray Value(const QByteArray& key) const;

    bool Contains(const QByteArray& key) const { return m_fields.count(key) != 0; }

    void Clear() { m_fields.clear(); }

    // Every pair, in key order.
    std::vector<Field> GetAllFields() const;

    bool operator==(const ObjectInfo& other) const { return m_fields == other.m_fields; }
    bool operator!=(const ObjectInfo& other) const { return !(*this == other); }

private:
    std::map<QByteArray, QByteArray> m_fields;
};

// The record every producer builds: "id" first, then the description's pairs, then "文件路径"
// last, so a description's own "id" wins over the given one and the file path always holds.
ObjectInfo MakeObjectInfo(
    const QString& id, const QMap<QString, QString>& description, const QString& filePath);

// The product records of the current project, in the order they were added, at most one per item
// id. Project loaders and downloads add from their worker threads while the GUI thread reads, so
// every access takes the list's one lock.
class ObjectInfoList
{
public:
    // Appends the record unless a listed record's "id" equals `id` (a record without "id" counts
    // as having an empty one). Returns whether it was appended; an existing record is never
    // replaced.
    bool Add(const ObjectInfo& record, const QString& id);

    void Clear();

    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

    // A copy of the record at the index; an empty record when the index is out of range.
    ObjectInfo At(int index) const;

    // A copy of every record, in addition order.
    std::vector<ObjectInfo> Records() const;

    // A copy of the first record whose value under `key` equals `value`; false when none has.
    bool FindByValue(const QByteArray& key, const QByteArray& value, ObjectInfo* found) const;

    // Every record's value under `key` (empty where a record lacks it), in addition order.
    std::vector<QByteArray> ValuesOf(const QByteArray& key) const;

private:
    mutable std::mutex m_mutex;
    std::vector<ObjectInfo> m_records;
};

// The process-wide list: emptied at start and whenever the document is cleared.
extern ObjectInfoList g_objectInfos;

// Adds a record to g_objectInfos under the rule of ObjectInfoList::Add; `id` is the record's own
// "id".
bool AddObjectInfo(const ObjectInfo& record, const QString& id);

// Empties g_objectInfos.
void ClearObjectInfos();
