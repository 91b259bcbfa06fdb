#pragma once

// What the XML project tests share: a working folder holding small models and descriptions, and
// (from support/XMLProjectLoad.h) a document registered as g_pDataModel, a fixture design, and
// loading a file the way the application does (both loader threads, then the commit on this
// thread).

#include "projectfiles/support/XMLProjectLoad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

} // namespace XMLTest
