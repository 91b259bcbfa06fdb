#pragma once

// What the XML project tests share: a working folder holding small models and descriptions, and
// (from support/XMLProjectLoad.h) a document registered as g_pDataModel, a fixture design, and
// loading a file the way the application does (both loader threads, then the commit on this
// thread).

#include "projectfiles/support/XMLProjectLoad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

namespace XMLTest {

// A temporary working folder recorded as g_szCurrentPath while it lives.
class Workspace
{
public:
    Workspace()
        : m_previous(g_szCurrentPath)
    {
        g_szCurrentPath = m_dir.path();
    }
    ~Workspace() { g_szCurrentPath = m_previous; }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    QString Path(const QString& relative) const
    {
        QString r = relative;
        if (r.startsWith(QStringLiteral("./")))
            r = r.mid(2);
        return m_dir.path() + u'/' + r;
    }
    void Write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    void WriteModel(const QString& relative) const { Write(relative, TriangleModel()); }
    QByteArray Read(const QString& relative) const
    {
        QFile file(Path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// A refusal the user reads is Chinese: every run of ASCII letters in it is the name of an element
// or attribute that the refused file holds (none for a binary file). Empty when it is, else the
// first word that is not such a name.
inline QString ForeignWord(const QString& reason, const QByteArray& file = QByteArray())
{
    // Element names after "<" or "</", attribute names before "=".
    static const QRegularExpression namePattern(
        QStringLiteral("</?([A-Za-z_][A-Za-z0-9_.:-]*)|\\s([A-Za-z_][A-Za-z0-9_.:-]*)\\s*="));
    QSet<QString> names;
    const QString text = QString::fromUtf8(file);
    for (auto it = namePattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        names.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
    }
    static const QRegularExpression wordPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]*"));
    for (auto it = wordPattern.globalMatch(reason); it.hasNext();) {
        const QString word = it.next().captured(0);
        if (!names.contains(word))
            return word;
    }
    return QString();
}

// A door or window of OneWallProject: its centre along the wall, half width (both written in
// the fewest digits that read back the same) and model file.
struct WallOpeningText
{
    bool door = false;
    double position = 0.0;
    double width = 0.0;
    QString model;
};

// A project of one wall from (0, 0) to (400, 0), 300 high, holding the openings in the order
// given, in the writer's form. Its boundaries name no opening, as the file of a design whose
// openings were all kept without their models does.
inline QByteArray OneWallProject(const std::vector<WallOpeningText>& openings)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<WendmoorProject xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xsi:noNamespaceSchemaLocation=\"index1.xsd\">\n"
                      "    <Wall>\n"
                      "        <startPoint x=\"0\" y=\"0\"/>\n"
                      "        <endPoint x=\"400\" y=\"0\"/>\n"
                      "        <thickness>15</thickness>\n"
                      "        <length>400</length>\n"
                      "        <cornerPoint x=\"0\" y=\"-15\"/>\n"
                      "        <cornerPoint x=\"0\" y=\"15\"/>\n"
                      "        <cornerPoint x=\"400\" y=\"15\"/>\n"
                      "        <cornerPoint x=\"400\" y=\"-15\"/>\n"
                      "        <cornerPoint x=\"0\" y=\"-15\"/>\n"
                      "        <sideSlope>\n"
                      "            <side1 x=\"0\" y=\"-1\"/>\n"
                      "            <side2 x=\"0\" y=\"-1\"/>\n"
                      "        </sideSlope>\n"
                      "        <height>300</height>\n"
                      "        <normal p1=\"1\" p2=\"0\"/>\n"
                      "        <doorOrWindowInWall points=\"0 400 \"/>\n";
    const auto child = [&text](const char* name, const QByteArray& value) {
        text += "            <" + QByteArray(name) + '>' + value + "</" + name + ">\n";
    };
    for (const WallOpeningText& o : openings) {
        text += o.door ? "        <WallDoor>\n" : "        <WallWindow>\n";
        child("position", QByteArray::number(o.position, 'g', QLocale::FloatingPointShortest));
        child("width", QByteArray::number(o.width, 'g', QLocale::FloatingPointShortest));
        child(o.door ? "bottom" : "top", o.door ? "0" : "246");
        child(o.door ? "height" : "bottom", o.door ? "210" : "96");
        child("filePath", o.model.toUtf8());
        text += o.door ? "        </WallDoor>\n" : "        </WallWindow>\n";
    }
    return text
        + "    </Wall>\n"
          "    <ViewCenter viewCenterX=\"200\" viewCenterY=\"0\"/>\n"
          "</WendmoorProject>\n";
}

} // namespace XMLTest
