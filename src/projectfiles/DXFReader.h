#pragma once

#include "projectfiles/DXFEntities.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class DXFStore;
class QIODevice;

// One group code and its value, as read from the text. The value has its surrounding blanks
// removed and points into the reader's text.
struct DXFPair
{
    int code = -1;
    std::string_view value;
    // Line number (from 1) of the group code line.
    qsizetype line = 0;
};

// Reads the LINE, CIRCLE and ARC entities of an ASCII DXF file's ENTITIES section into a store.
// The file comes from outside and is checked throughout: a broken pair structure, a truncated
// text, an over-long line or too many entities stop the reading with an error (the entities
// completed before stay in the store); an entity with a value that is not a finite number in range
// is skipped with a warning; other sections and entity types are ignored. Texts quoted from the
// file in messages never carry characters that cannot be printed.
class DXFReader
{
public:
    // Longest line accepted, line end excluded. Files of version AC1021 and later may have lines
    // of any length; this only bounds what one line may cost.
    static constexpr int kMaxLineLength = 64 * 1024;
    static constexpr qint64 kMaxFileBytes = qint64(512) << 20;
    static constexpr int kDefaultMaxEntities = 2000000;
    // Largest coordinate or radius magnitude accepted, in drawing units.
    static constexpr double kMaxCoordinate = 1e12;
    // DXF group codes run from 0 to 1071.
    static constexpr int kMaxGroupCode = 1071;
    // Warnings kept (and printed) per reading; further ones are only counted.
    static constexpr int kMaxWarnings = 20;
    // A file is read through a buffer of this many bytes, refilled as its lines are used, so a
    // large drawing is not held in memory twice.
    static constexpr qsizetype kChunkBytes = qsizetype(1) << 18;

    // Why the last reading stopped early.
    enum class Failure {
        None,
        CannotOpen,
        TooLarge,
        Binary, // a binary DXF file
        NotDxf, // the text does not start as DXF group codes do
        Malformed, // broken pairs or a text cut short
        LineTooLong,
        TooManyEntities,
        ReadError,
    };

    enum class PairStatus {
        Read,
        EndOfText,
        Malformed, // LastError() says why
    };

    explicit DXFReader(DXFStore& store);
    // Reads into the process-wide store.
    DXFReader();

    // Empties the store and fills it from the file. True when the whole file was read; false,
    // with LastError(), when it could not be opened or its reading stopped early.
    bool Parse(const QString& filePath);
    // The same over text already in memory.
    bool ParseText(const QByteArray& text);

    // Pair reading over a text: SetText starts at its beginning, ReadPair reads the next code
    // line (blank lines before it are passed over) and the value line after it.
    void SetText(const QByteArray& text);
    PairStatus ReadPair(DXFPair& pair);
    // Lines and bytes consumed so far.
    qsizetype LineNumber() const { return m_line; }
    qsizetype Position() const { return static_cast<qsizetype>(m_base + m_pos); }

    // Extent of every entity in the store; empty when the store is.
    DXFBounds GetBounds() const;

    const QString& LastError() const { return m_error; }
    Failure LastFailure() const { return m_failure; }
    // Whether the last reading met an ENTITIES section.
    bool SawEntitiesSection() const { return m_sawEntities; }
    // Warnings of the last reading (at most kMaxWarnings) and the LINE, CIRCLE and ARC entities
    // it skipped for bad values.
    const QStringList& Warnings() const { return m_warnings; }
    int SkippedEntityCount() const { return m_skipped; }
    // Entities of other types the last reading passed over, by type name.
    const std::map<std::string, int>& IgnoredEntityCounts() const { return m_ignored; }

    void SetMaxEntities(int maxEntities) { m_maxEntities = maxEntities; }

    // A text of the file as a message may quote it: decoded by the file's version, cut to 40
    // characters, every character that cannot be printed shown as '?'.
    QString Decode(std::string_view text) const;

private:
    struct PendingEntity;

    void Reset(const QString& source);
    bool ReadEntities(const QByteArray& text);
    bool NextLine(std::string_view& line);
    // True when no text is left, after refilling the buffer from the file being read.
    bool AtEnd();
    // Moves the unread text to the front of the buffer and reads more of the file behind it;
    // false when nothing more came (the end of the file, or a read error, which Fail records).
    bool Refill();
    void Fail(Failure failure, const QString& message);
    void Warn(const QString& message);
    void TakeValue(PendingEntity& entity, const DXFPair& pair);
    // Validates and stores the entity being read; false when the entity limit stops the reading.
    bool FinishEntity(PendingEntity& entity);
    void LogSummary() const;

    DXFStore* m_store;
    QString m_source;
    QByteArray m_text;
    // The file being read by Parse, or null for text in memory.
    QIODevice* m_file = nullptr;
    // Bytes of the text before the buffer's first one.
    std::size_t m_base = 0;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    qsizetype m_line = 0;
    char m_lineEnd = '\n';
    // Texts of files written in UTF-8 (version AC1021 and later); older ones use a code page.
    bool m_utf8 = false;

    QString m_error;
    Failure m_failure = Failure::None;
    bool m_sawEntities = false;
    QStringList m_warnings;
    int m_warningCount = 0;
    int m_skipped = 0;
    std::map<std::string, int> m_ignored;
    int m_maxEntities = kDefaultMaxEntities;
};
