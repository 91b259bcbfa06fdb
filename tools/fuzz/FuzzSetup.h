#pragma once

// What the fuzz targets set up before the first input.

#include "core/Globals.h"

#include <QString>
#include <QtGlobal>

// The readers' console lines (one or more per repaired or refused input) would drown the fuzzer's
// own output.
inline void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Model and texture paths of the input lead nowhere.
inline void PointModelPathsNowhere()
{
    g_szCurrentPath = QStringLiteral("/nonexistent-fuzz-folder");
}
