// libFuzzer target: arbitrary bytes through the binary project reader and, when it accepts them,
// into a document. Any input must be read and committed or be refused; crashes, hangs, leaks and
// sanitizer reports are bugs. The tags are those of the test suite's string table.
#include "FuzzSetup.h"
#include "building/DataModel.h"
#include "core/Globals.h"
#include "projectfiles/BinaryProject.h"

#include <QString>
#include <QStringEncoder>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

BinaryProjectTags FuzzTags()
{
    QStringEncoder encoder("GB18030");
    return BinaryProjectTags::FromStringTable(ParseStringTable(
        encoder.encode(QStringLiteral("IDS_VX_PROJECT_TITLE=Corvessa Project\n"
                                      "IDS_VX_PROJECT_FLOOR=地面\nIDS_VX_PROJECT_WALL=墙体\n"
                                      "IDS_VX_PROJECT_ROOM=房间\nIDS_VX_PROJECT_FURNITURE=家具\n"))));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    PointModelPathsNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const BinaryProjectTags tags = FuzzTags();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
        static_cast<qsizetype>(size));
    BinaryProject project;
    BinaryProjectError error;
    if (!ReadBinaryProject(bytes, tags, project, error))
        return 0;
    CDataModel model;
    QStringList dropped;
    CommitBinaryProject(model, project, dropped);
    return 0;
}
