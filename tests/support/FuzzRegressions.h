#pragma once

// The inputs a fuzzer stopped on, kept in a folder beside the test file that replays them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <utility>
#include <vector>

// (name, bytes) of every file in the folder named folderName beside testFile (pass __FILE__).
inline std::vector<std::pair<QString, QByteArray>> FuzzRegressionInputs(
    const char* testFile, const char* folderName)
{
    const QDir folder(QFileInfo(QString::fromUtf8(testFile)).dir().filePath(folderName));
    std::vector<std::pair<QString, QByteArray>> inputs;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            inputs.emplace_back(name, file.readAll());
    }
    return inputs;
}
