/*
 * Reads an ASCII DXF text into the entity store, keeping only the LINE, CIRCLE and ARC entities of
 * the ENTITIES section. Parse streams a file through a buffer that Refill slides and grows, while
 * ParseText reads text already in memory; both Reset first and then run ReadEntities. ReadPair
 * gives one group code and its value line at a time. ReadEntities follows the sections, starts a
 * PendingEntity at each code-0 pair of ENTITIES, lets TakeValue fill its slots and has
 * FinishEntity check it and add it to the store when the next code-0 pair arrives. Fail records
 * the single failure that stops reading, Warn collects skipped entities, and LogSummary reports
 * the counts.
 */
#include "projectfiles/DXFReader.h"

#include "projectfiles/DXFStore.h"

#include <QDebug>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Only the start of the first text or chunk is compared with this.
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";
// Caps the distinct entity names counted in m_ignored. Further unknown names are all counted under
// "(others)".
constexpr int kMaxIgnoredNames = 32;
// Quoted values are cut to this many characters in messages.
constexpr int kQuoteLength = 40;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Parses the whole text as a finite decimal number, independent of the process locale.
bool ParseNumber(std::string_view text, double& value)
{
    // from_chars takes no plus sign; one may stand before the number, not before another sign.
    if (!text.empty() && text.front() == '+') {
        // Example: "+1.5" parses as 1.5, while "+-1" is refused.
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The whole text has to be used, so "1.5abc" fails. "inf" and "nan" parse but are refused as
    // not finite, and "1e400" fails as out of range.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// Where each value of the three kinds is kept while an entity is read.
enum Slot {
    kX,
    kY,
    kZ,
    kX2,
    kY2,
    kZ2,
    kRadius,
    kStartAngle,
    kEndAngle,
    kExtrusionX,
    kExtrusionY,
    kExtrusionZ,
    kSlotCount
};

// A code the kind does not use gives -1 and its pair is passed over. So a line's 40 or a circle's
// 11 is ignored, not an error.
int SlotFor(int kind, int code)
{
    switch (code) {
    case 10:
        return kX;
    case 20:
        return kY;
    case 30:
        return kZ;
    case 11:
        return kind == DXFEntityKind::kLine ? kX2 : -1;
    case 21:
        return kind == DXFEntityKind::kLine ? kY2 : -1;
    case 31:
        return kind == DXFEntityKind::kLine ? kZ2 : -1;
    case 40:
        return kind != DXFEntityKind::kLine ? kRadius : -1;
    case 50:
        return kind == DXFEntityKind::kArc ? kStartAngle : -1;
    case 51:
        return kind == DXFEntityKind::kArc ? kEndAngle : -1;
    // Circles and arcs lie in their own coordinate system, given by this normal; lines are
    // written in world coordinates.
    case 210:
        return kind != DXFEntityKind::kLine ? kExtrusionX : -1;
    case 220:
        return kind != DXFEntityKind::kLine ? kExtrusionY : -1;
    case 230:
        return kind != DXFEntityKind::kLine ? kExtrusionZ : -1;
    default:
        return -1;
    }
}

const char* SlotName(int slot)
{
    static const char* const names[kSlotCount] = { "x", "y", "z", "end x", "end y", "end z",
        "radius", "start angle", "end angle", "normal x", "normal y", "normal z" };
    // slot has to be a valid Slot, since the table is indexed without a check.
    return names[slot];
}

} // namespace

// kind kOther means no entity is pending. bad marks one with a value that did not parse, which
// FinishEntity then drops without a further warning.
struct DXFReader::PendingEntity
{
    int kind = DXFEntityKind::kOther;
    qsizetype line = 0;
    double values[kSlotCount] = {};
    bool bad = false;

    void Begin(int newKind, qsizetype newLine)
    {
        kind = newKind;
        line = newLine;
        bad = false;
        std::fill(std::begin(values), std::end(values), 0.0);
        // The values a file may leave out start at their DXF defaults: radius 1 and an extrusion
        // normal of (0, 0, 1).
        values[kRadius] = 1.0;
        values[kExtrusionZ] = 1.0;
    }
};

DXFReader::DXFReader(DXFStore& store)
    : m_store(&store)
{
}

DXFReader::DXFReader()
    : DXFReader(DXFStore::Instance())
{
}

bool DXFReader::Parse(const QString& filePath)
{
    Reset(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(Failure::CannotOpen, QStringLiteral("cannot open the file: %1").arg(file.errorString()));
        qWarning().noquote() << "DXF:" << m_error;
        return false;
    }
    // Checked before anything is read, so an oversized file costs no reading at all.
    if (file.size() > kMaxFileBytes) {
        Fail(Failure::TooLarge, QStringLiteral("the file has %1 bytes, more than the %2 MiB a drawing may have")
                 .arg(file.size())
                 .arg(kMaxFileBytes >> 20));
        qWarning().noquote() << "DXF:" << m_error;
        return false;
    }
    const QByteArray first = file.read(kChunkBytes);
    if (file.error() != QFileDevice::NoError) {
        Fail(Failure::ReadError, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
        qWarning().noquote() << "DXF:" << m_error;
        return false;
    }
    // m_file points at a local QFile, so it is set only while ReadEntities runs and cleared before
    // the file closes. Refill reads on through it while it is set.
    m_file = &file;
    const bool read = ReadEntities(first);
    m_file = nullptr;
    // The buffer is not needed between readings.
    m_text = QByteArray();
    m_data = nullptr;
    m_size = m_pos = 0;
    return read;
}

bool DXFReader::ParseText(const QByteArray& text)
{
    // With no file set, Refill always returns false, and the whole text is the one buffer.
    Reset(QStringLiteral("DXF text"));
    return ReadEntities(text);
}

void DXFReader::Reset(const QString& source)
{
    // The store is emptied here, so an earlier drawing is gone even when the new reading fails.
    // Entities added before a failure stay in the store.
    m_store->Clear();
    m_source = source;
    m_error.clear();
    m_failure = Failure::None;
    m_sawEntities = false;
    m_warnings.clear();
    m_warningCount = 0;
    m_skipped = 0;
    m_ignored.clear();
    SetText(QByteArray());
}

void DXFReader::SetText(const QByteArray& text)
{
    m_text = text;
    m_data = m_text.constData();
    m_size = static_cast<std::size_t>(m_text.size());
    m_pos = 0;
    m_base = 0;
    m_line = 0;
    m_utf8 = false;
    // Errors belong to the text they were found in.
    m_error.clear();
    m_failure = Failure::None;
    // A UTF-8 byte order mark is skipped, and it also makes quoted values decode as UTF-8.
    if (m_size >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0) {
        m_pos = 3;
        m_utf8 = true;
    }
    // Files with bare carriage returns as line ends have no line feed at all.
    const std::size_t probe = std::min<std::size_t>(m_size, 65536);
    // Only the first 64 KiB are probed. For a file that is its first chunk, and later chunks keep
    // the line end chosen here.
    m_lineEnd = std::memchr(m_data, '\n', probe) == nullptr && std::memchr(m_data, '\r', probe)
        ? '\r'
        : '\n';
}

bool DXFReader::NextLine(std::string_view& line)
{
    const char* begin = m_data + m_pos;
    std::size_t left = m_size - m_pos;
    const void* found = std::memchr(begin, m_lineEnd, left);
    // A line cut by the end of the buffer is completed from the file (the buffer grows for it);
    // one that is already too long is not worth reading on.
    while (!found && m_file && left <= static_cast<std::size_t>(kMaxLineLength) + 1 && Refill()) {
        begin = m_data + m_pos;
        left = m_size - m_pos;
        found = std::memchr(begin, m_lineEnd, left);
    }
    // Refill sets an error and clears m_file when a read fails, and the partly read line is not
    // used.
    if (!m_error.isEmpty())
        return false; // the file could not be read on
    const std::size_t length
        = found ? static_cast<std::size_t>(static_cast<const char*>(found) - begin) : left;
    m_pos += found ? length + 1 : length;
    ++m_line;
    std::size_t content = length;
    // With line feeds as line ends, a preceding carriage return is dropped, so CR LF files read
    // like LF files.
    if (m_lineEnd == '\n' && content > 0 && begin[content - 1] == '\r')
        --content;
    if (content > static_cast<std::size_t>(kMaxLineLength)) {
        // Without its end in the buffer only a lower bound of the length is known.
        const bool whole = found || !m_file;
        Fail(Failure::LineTooLong, QStringLiteral("line %1 has %2%3 characters, more than the %4 a DXF line may have")
                 .arg(m_line)
                 .arg(whole ? QString() : QStringLiteral("over "))
                 .arg(whole ? content : static_cast<std::size_t>(kMaxLineLength))
                 .arg(kMaxLineLength));
        return false;
    }
    line = std::string_view(begin, content);
    return true;
}

bool DXFReader::AtEnd()
{
    // AtEnd refills when the buffer is used up, so calling it can move the buffer and invalidate
    // views into earlier lines.
    return m_pos >= m_size && !Refill();
}

bool DXFReader::Refill()
{
    if (!m_file)
        return false;
    const std::size_t kept = m_size - m_pos;
    // The capacity is at least a chunk and twice the unread bytes, so a partial line carried over
    // always leaves room for as many new bytes. m_base adds up the bytes dropped from the front
    // for the error message.
    const qsizetype capacity = std::max(kChunkBytes, static_cast<qsizetype>(kept) * 2);
    if (m_text.size() < capacity)
        m_text.resize(capacity);
    char* buffer = m_text.data();
    std::memmove(buffer, buffer + m_pos, kept);
    m_base += m_pos;
    const qint64 got = m_file->read(buffer + kept, capacity - static_cast<qsizetype>(kept));
    const bool failed = got < 0;
    m_text.resize(static_cast<qsizetype>(kept) + (failed ? 0 : got));
    m_data = m_text.constData();
    m_size = static_cast<std::size_t>(m_text.size());
    m_pos = 0;
    if (failed) {
        Fail(Failure::ReadError, QStringLiteral("cannot read the file after byte %1: %2")
                 .arg(static_cast<qulonglong>(m_base + kept))
                 .arg(m_file->errorString()));
        // Clearing m_file stops further reads. ReadPair turns the error together with the missing
        // file into Malformed instead of a normal end of text.
        m_file = nullptr;
        return false;
    }
    return got > 0;
}

DXFReader::PairStatus DXFReader::ReadPair(DXFPair& pair)
{
    std::string_view codeText;
    do {
        if (AtEnd())
            return !m_error.isEmpty() && !m_file ? PairStatus::Malformed : PairStatus::EndOfText;
        if (!NextLine(codeText))
            return PairStatus::Malformed;
        codeText = Trimmed(codeText);
    } while (codeText.empty());

    // pair.line is the line of the code. The value is on the next line, which is why TakeValue
    // reports pair.line + 1.
    pair.line = m_line;
    int code = -1;
    const char* codeEnd = codeText.data() + codeText.size();
    const auto parsed = std::from_chars(codeText.data(), codeEnd, code);
    if (parsed.ec != std::errc() || parsed.ptr != codeEnd || code < 0 || code > kMaxGroupCode) {
        // A group code is plain digits: anything but plain text there is no text worth quoting
        // (bytes of a picture or an archive would decode to arbitrary characters).
        const bool plainText = std::all_of(codeText.begin(), codeText.end(),
            [](char c) { return c >= 0x20 && c < 0x7f; });
        if (plainText) {
            Fail(Failure::Malformed, QStringLiteral("line %1: \"%2\" is not a group code")
                     .arg(m_line)
                     .arg(Decode(codeText)));
        } else {
            Fail(Failure::Malformed,
                QStringLiteral("line %1 is not a group code: it holds bytes that are not text")
                    .arg(m_line));
        }
        return PairStatus::Malformed;
    }
    // A code with no value line after it is malformed. If the refill itself failed, its read error
    // is kept instead.
    if (AtEnd()) {
        if (!m_error.isEmpty())
            return PairStatus::Malformed;
        Fail(Failure::Malformed, QStringLiteral("the text ends after group code %1 on line %2; its value is missing")
                 .arg(code)
                 .arg(m_line));
        return PairStatus::Malformed;
    }
    std::string_view valueText;
    if (!NextLine(valueText))
        return PairStatus::Malformed;
    pair.code = code;
    // The value is a view into the buffer and is valid only until the next read, so anything kept
    // past that point has to be copied.
    pair.value = Trimmed(valueText);
    return PairStatus::Read;
}

bool DXFReader::ReadEntities(const QByteArray& text)
{
    SetText(text);

    if (text.startsWith(kBinarySentinel)) {
        Fail(Failure::Binary, QStringLiteral("binary DXF files cannot be read; save the drawing as ASCII DXF"));
        qWarning().noquote() << "DXF:" << m_error;
        return false;
    }

    enum class Section { None, Header, Entities, Other };
    Section section = Section::None;
    bool expectSectionName = false;
    bool sawPair = false;
    // Kept as copies: the buffer they were read into is refilled while a file is read.
    std::string sectionName;
    bool acadverFollows = false;
    PendingEntity entity;

    DXFPair pair;
    for (;;) {
        const PairStatus status = ReadPair(pair);
        if (status == PairStatus::Malformed)
            break;
        if (status == PairStatus::EndOfText) {
            if (!sawPair) {
                Fail(Failure::NotDxf, QStringLiteral("the file holds no DXF group codes"));
                break;
            }
            // A text without an EOF marker is still accepted, but only when it ends outside every
            // section.
            if (section != Section::None || expectSectionName) {
                Fail(Failure::Malformed, QStringLiteral("the text ends inside the %1 section, on line %2")
                         .arg(sectionName.empty() ? QStringLiteral("unnamed") : Decode(sectionName))
                         .arg(m_line));
                break;
            }
            LogSummary();
            return true;
        }
        sawPair = true;

        // Only the pair right after "0 SECTION" can name a section. If it is not code 2, the
        // section counts as Other and the same pair is handled below like any other.
        if (expectSectionName) {
            expectSectionName = false;
            if (pair.code == 2) {
                sectionName.assign(pair.value);
                if (pair.value == "ENTITIES") {
                    section = Section::Entities;
                    m_sawEntities = true;
                }
                else if (pair.value == "HEADER")
                    section = Section::Header;
                else
                    section = Section::Other;
                continue;
            }
            section = Section::Other;
            sectionName.clear();
        }

        // Any code-0 pair closes the pending entity first, so ENDSEC or EOF also ends the last
        // entity of the section. FinishEntity fails only when the entity limit is reached.
        if (pair.code == 0) {
            if (section == Section::Entities) {
                if (!FinishEntity(entity))
                    break;
            }
            if (pair.value == "SECTION") {
                section = Section::None;
                sectionName.clear();
                expectSectionName = true;
            } else if (pair.value == "ENDSEC") {
                section = Section::None;
            } else if (pair.value == "EOF") {
                LogSummary();
                return true;
            } else if (section == Section::Entities) {
                if (pair.value == "LINE") {
                    entity.Begin(DXFEntityKind::kLine, pair.line);
                } else if (pair.value == "CIRCLE") {
                    entity.Begin(DXFEntityKind::kCircle, pair.line);
                } else if (pair.value == "ARC") {
                    entity.Begin(DXFEntityKind::kArc, pair.line);
                } else {
                    std::string name(pair.value);
                    // A name already counted keeps its own entry even after the cap is reached.
                    if (m_ignored.size() >= kMaxIgnoredNames && m_ignored.count(name) == 0)
                        name = "(others)";
                    ++m_ignored[name];
                }
            }
            continue;
        }

        if (section == Section::Entities) {
            if (entity.kind != DXFEntityKind::kOther)
                TakeValue(entity, pair);
        } else if (section == Section::Header) {
            // The version given as $ACADVER is AC1021 or later for files that store text as UTF-8.
            // Six-character codes compare correctly as strings, so "AC1024" >= "AC1021". This
            // affects only how Decode quotes values in messages.
            if (pair.code == 9)
                acadverFollows = pair.value == "$ACADVER";
            else if (pair.code == 1 && acadverFollows)
                m_utf8 = m_utf8 || (pair.value.size() == 6 && pair.value >= "AC1021");
        }
    }
    // A text that fails before its first pair is not DXF at all, whatever the first fault was.
    if (!sawPair && m_failure != Failure::ReadError && m_failure != Failure::NotDxf) {
        m_failure = Failure::NotDxf;
        m_error = QStringLiteral("%1: the file is not a DXF text: %2")
                      .arg(m_source, m_error.mid(m_source.size() + 2));
    }
    // FinishEntity clears kind before it can fail, so this note appears only when reading stopped
    // in the middle of an entity's values.
    if (section == Section::Entities && entity.kind != DXFEntityKind::kOther) {
        m_error += QStringLiteral("; the %1 begun on line %2 is left out")
                       .arg(QLatin1String(g_dxfEntityTypeNames[entity.kind]))
                       .arg(entity.line);
    }
    LogSummary();
    return false;
}

void DXFReader::TakeValue(PendingEntity& entity, const DXFPair& pair)
{
    // A code repeated within one entity overwrites the earlier value. Once an entity is bad, its
    // values are no longer parsed, so it gets only one warning.
    const int slot = SlotFor(entity.kind, pair.code);
    if (slot < 0 || entity.bad)
        return;
    if (!ParseNumber(pair.value, entity.values[slot])) {
        entity.bad = true;
        ++m_skipped;
        Warn(QStringLiteral("line %1: the %2 begun on line %3 is left out: its %4 \"%5\" "
                            "(group code %6) is not a finite number")
                 .arg(pair.line + 1)
                 .arg(QLatin1String(g_dxfEntityTypeNames[entity.kind]))
                 .arg(entity.line)
                 .arg(QLatin1String(SlotName(slot)))
                 .arg(Decode(pair.value))
                 .arg(pair.code));
    }
}

bool DXFReader::FinishEntity(PendingEntity& entity)
{
    const int kind = entity.kind;
    // kind is cleared first, so the entity is finished only once, whether it is then added,
    // skipped or stops the reading.
    entity.kind = DXFEntityKind::kOther;
    if (kind == DXFEntityKind::kOther || entity.bad)
        return true;

    const char* typeName = g_dxfEntityTypeNames[kind];
    double* v = entity.values;
    auto skip = [&](const QString& reason) {
        ++m_skipped;
        Warn(QStringLiteral("the %1 begun on line %2 is left out: %3")
                 .arg(QLatin1String(typeName))
                 .arg(entity.line)
                 .arg(reason));
        return true;
    };
    // Lines check six coordinates, their start and their end, while circles and arcs check only
    // their centre.
    const int lastCoordinate = kind == DXFEntityKind::kLine ? kZ2 : kZ;
    for (int slot = kX; slot <= lastCoordinate; ++slot) {
        if (std::fabs(v[slot]) > kMaxCoordinate) {
            return skip(QStringLiteral("its %1 %2 lies beyond %3")
                            .arg(QLatin1String(SlotName(slot)))
                            .arg(v[slot])
                            .arg(kMaxCoordinate));
        }
    }
    // Written as a negated range test, so a NaN radius is refused as well.
    if (kind != DXFEntityKind::kLine && !(v[kRadius] >= 0.0 && v[kRadius] <= kMaxCoordinate))
        return skip(QStringLiteral("its radius %1 is negative or too large").arg(v[kRadius]));

    if (kind != DXFEntityKind::kLine) {
        // Only circles in the plan's plane can be shown. A normal pointing down mirrors the
        // entity's own x axis (as a mirrored door swing has it).
        const double nx = v[kExtrusionX];
        const double ny = v[kExtrusionY];
        const double nz = v[kExtrusionZ];
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A zero normal is ignored, and the entity is read as lying flat. A tilt above 1e-6 of the
        // normal's length is refused.
        if (length > 0.0) {
            if (std::fabs(nx) > 1e-6 * length || std::fabs(ny) > 1e-6 * length)
                return skip(QStringLiteral("it does not lie in the plane of the plan"));
            // Mirroring x turns an angle a into 180 - a and reverses the direction, so start and
            // end change places to keep the arc counter-clockwise. Example: an arc from 0 to 90
            // under a downward normal becomes one from 90 to 180 with x negated. Circles pass
            // through this too, where the angles are not used.
            if (nz < 0.0) {
                v[kX] = -v[kX];
                const double start = v[kStartAngle];
                v[kStartAngle] = 180.0 - v[kEndAngle];
                v[kEndAngle] = 180.0 - start;
            }
        }
    }

    // The limit is checked before the entity is made, so the store never holds more than
    // m_maxEntities. Exceeding it fails the whole reading.
    if (m_store->Size() >= static_cast<std::size_t>(m_maxEntities)) {
        Fail(Failure::TooManyEntities, QStringLiteral("the drawing has more than %1 lines, circles and arcs; reading stopped "
                            "at line %2")
                 .arg(m_maxEntities)
                 .arg(entity.line));
        return false;
    }

    std::unique_ptr<DXFMeta> made;
    const DXFPoint first { v[kX], v[kY], v[kZ] };
    if (kind == DXFEntityKind::kLine)
        made = std::make_unique<DXFLine>(first, DXFPoint { v[kX2], v[kY2], v[kZ2] });
    else if (kind == DXFEntityKind::kCircle)
        made = std::make_unique<DXFCircle>(first, v[kRadius]);
    else
        made = std::make_unique<DXFArc>(first, v[kRadius], v[kStartAngle], v[kEndAngle]);
    made->SetSourceLine(static_cast<int>(entity.line));
    m_store->Add(std::move(made));
    return true;
}

// The union of all entity extents, and empty when nothing was read.
DXFBounds DXFReader::GetBounds() const
{
    DXFBounds bounds;
    for (const auto& entity : m_store->GetEntities())
        bounds.Include(entity->GetBounds());
    return bounds;
}

void DXFReader::Fail(Failure failure, const QString& message)
{
    // A later failure replaces an earlier one, and the message is always prefixed with the source.
    m_failure = failure;
    m_error = QStringLiteral("%1: %2").arg(m_source, message);
}

void DXFReader::Warn(const QString& message)
{
    ++m_warningCount;
    // Every warning is counted, but only the first kMaxWarnings are kept and printed. LogSummary
    // reports the rest as a number.
    if (m_warningCount > kMaxWarnings)
        return;
    const QString text = QStringLiteral("%1: %2").arg(m_source, message);
    m_warnings.append(text);
    qWarning().noquote() << "DXF:" << text;
}

QString DXFReader::Decode(std::string_view text) const
{
    // A character takes at most four bytes in UTF-8 and GB18030, so this byte cut keeps at least
    // kQuoteLength characters. A character split by the cut decodes to a replacement and is shown
    // as '?'.
    if (text.size() > static_cast<std::size_t>(kQuoteLength) * 4)
        text = text.substr(0, static_cast<std::size_t>(kQuoteLength) * 4);
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    QString decoded;
    if (m_utf8) {
        decoded = QString::fromUtf8(bytes);
    } else {
        // Drawings from before UTF-8 carry their code page's bytes; GB18030 covers the Chinese
        // code pages and plain ASCII alike.
        QStringDecoder decoder("GB18030");
        // If no GB18030 codec is available, the bytes are read as Latin-1.
        decoded = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    }
    // Bytes that decode to no printable character (control bytes, broken sequences) would end up
    // raw in a message box or on the console.
    QString printable;
    printable.reserve(decoded.size());
    int shown = 0;
    for (const char32_t c : decoded.toUcs4()) {
        // The "..." is added only when a character beyond kQuoteLength actually exists.
        if (shown == kQuoteLength) {
            printable += QStringLiteral("...");
            break;
        }
        if (c == QChar::ReplacementCharacter || !QChar::isPrint(c))
            printable += QLatin1Char('?');
        else
            printable += QString::fromUcs4(&c, 1);
        ++shown;
    }
    return printable;
}

void DXFReader::LogSummary() const
{
    QString ignored;
    for (const auto& [name, count] : m_ignored) {
        ignored += QStringLiteral("%1%2 %3")
                       .arg(ignored.isEmpty() ? QString() : QStringLiteral(", "))
                       .arg(count)
                       .arg(Decode(name));
    }
    const std::size_t lines = m_store->GetLines().size();
    const std::size_t arcs = m_store->GetArcs().size();
    QString summary = QStringLiteral("%1: %2 lines, %3 circles, %4 arcs read")
                          .arg(m_source)
                          .arg(lines)
                          .arg(m_store->Size() - lines - arcs)
                          .arg(arcs);
    if (m_skipped > 0)
        summary += QStringLiteral("; %1 left out for bad values").arg(m_skipped);
    if (m_warningCount > kMaxWarnings)
        summary += QStringLiteral(" (%1 warnings not shown)").arg(m_warningCount - kMaxWarnings);
    if (!ignored.isEmpty())
        summary += QStringLiteral("; other entities passed over: ") + ignored;
    // The failure message is printed again here, so a caller that reads only the log still sees
    // why reading stopped.
    if (!m_error.isEmpty())
        qWarning().noquote() << "DXF:" << m_error;
    qInfo().noquote() << "DXF:" << summary;
}
