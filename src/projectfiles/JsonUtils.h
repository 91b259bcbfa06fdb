#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>

// Reads a catalogue item's JSON description (or a service reply) into flat tables keyed by member
// name, so callers can ask for "name", "price" or "len" without walking the tree. Every leaf is
// stored under the name of the member that holds it, whatever its depth; array items that are not
// objects go under the empty name and a null value reads "NULL". Loads add to what is already
// there: a name met again keeps its newest value in the value map and every value in the
// multi-value map (QMultiMap::values lists the newest first).
class JsonUtils
{
public:
    JsonUtils() = default;

    // Reads the file as UTF-8. A file that cannot be read or is not JSON adds nothing and says so
    // on the console; so does an empty name.
    void loadFile(const QString& fileName);

    // Flattens a JSON text; text that is not JSON adds nothing and says so on the console.
    void parseString(const QString& text);

    QMap<QString, QString> getValueMap() const { return m_valueMap; }
    QMultiMap<QString, QString> getMultiValueMap() const { return m_multiValueMap; }

    // The name given to the last loadFile.
    QString fileName() const { return m_fileName; }

    // A real as the tables hold it: 16 significant digits in the C locale, trailing zeros trimmed
    // down to one digit after the point (1200.0, 0.1); exponent forms are kept whole.
    static QString formatReal(double value);

private:
    // Parses UTF-8 bytes and flattens them; `source` names the input in console messages.
    void parseUtf8(const QByteArray& utf8, const QString& source);

    QString m_fileName;
    QMap<QString, QString> m_valueMap;
    QMultiMap<QString, QString> m_multiValueMap;
};
