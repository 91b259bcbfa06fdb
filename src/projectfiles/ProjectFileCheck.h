#pragma once

// Opening a project in one pass over the file, off the GUI thread: the file is read and parsed
// once for both loader threads (ParseXMLProjectParts), and the model and texture files it names
// are looked for on disk. The GUI thread only asks the user about what is missing.

#include "projectfiles/XMLStrategy.h"

#include <QStringList>

#include <functional>

// Files larger than this are refused before they are read: parsed, a project takes several times
// its size in memory, and no home needs more.
constexpr qint64 kMaxProjectBytes = qint64(128) << 20;

struct ParsedProject
{
    XMLProjectDocuments documents;
    // Paths the file names (working-folder relative, each once, in file order) that do not exist.
    QStringList missing;
    ProjectRefusal refusal;
};

// The model and texture paths a project names, in file order: wall side materials ("matPath"),
// door and window models, furniture models, floor materials. Texts as they stand in the file.
QStringList ProjectFilePaths(const XMLProjectDocuments& documents);

// Reads, parses and checks the project; any thread. A file that exists but for which unusable
// (given the file's place on disk) says true counts as missing too. False with the refusal in
// parsed.refusal when the file cannot be read or parsed.
bool ParseAndCheckProject(const QString& path, ParsedProject& parsed,
    const std::function<bool(const QString& location)>& unusable = nullptr);
