/*
 * Checks that ReadFileVersionMajor finds the major version in an ELF note section and gives no
 * value when there is no usable record. For the crafted cases, Note builds the record, MakeElf
 * wraps it in a minimal image in memory, and the test slot writes that to a temporary file and
 * reads it back by path. The other cases read paths given by macros, the running test program and
 * a path expected not to exist. Both groups turn an empty result into -1, which no 16-bit version
 * can equal.
 */
#include "app/version_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using tarnwick::ReadFileVersionMajor;

namespace {

// What a crafted ELF file holds: the word size and byte order of the file, and the one
// section besides the section names that may carry notes.
struct ElfShape {
    bool wide = true;
    bool bigEndian = false;
    QByteArray sectionName = ".note.tarnwick.version";
    QByteArray notes; // the section's bytes; no section at all when null
    // Only the size claimed in the section header grows; the bytes in the file stay the same.
    bool truncateSection = false;
};

class Bytes {
public:
    explicit Bytes(bool bigEndian) : bigEndian_(bigEndian) {}

    // Grows the buffer with zeros up to the end of the field, so fields can be written in any
    // order and skipped ones read as 0. The value 12 in two bytes becomes 0C 00 in little-endian
    // and 00 0C in big-endian, whatever the host's own order.
    void Put(qsizetype at, quint64 value, int size)
    {
        if (data.size() < at + size)
            data.resize(at + size, '\0');
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
            data[at + i] = static_cast<char>((value >> shift) & 0xFF);
        }
    }
    void Append(const QByteArray& bytes) { data += bytes; }
    // Pads relative to the start of this buffer, and adds nothing when the size is already a
    // multiple.
    void Align(int to)
    {
        while (data.size() % to != 0)
            data += '\0';
    }

    QByteArray data;

private:
    bool bigEndian_;
};

// One note: owner name, type and description bytes, each padded as the format asks.
QByteArray Note(bool bigEndian, const QByteArray& owner, quint32 type, const QList<quint16>& description)
{
    Bytes note(bigEndian);
    // The closing NUL counts towards the name size, as ELF notes require: "Tarnwick" gives 9, and
    // the padding that brings it to 12 is not counted.
    const QByteArray name = owner + '\0';
    note.Put(0, static_cast<quint64>(name.size()), 4);
    note.Put(4, static_cast<quint64>(description.size()) * 2, 4);
    note.Put(8, type, 4);
    note.Append(name);
    note.Align(4);
    for (const quint16 value : description)
        note.Put(note.data.size(), value, 2);
    note.Align(4);
    return note.data;
}

// The major comes first in the description. The whole note takes 32 bytes: 12 for the three sizes
// and type, 12 for the padded name and 8 for the four values.
QByteArray VersionNote(bool bigEndian, quint16 major)
{
    return Note(bigEndian, "Tarnwick", 1, {major, 7, 8, 9});
}

// Lays out the ELF header, the section names, the notes and last the section table. The shape's
// byte order applies to the headers only; the notes must already be in the same order.
QByteArray MakeElf(const ElfShape& shape)
{
    const bool w = shape.wide;
    const int headerSize = w ? 64 : 52;
    const int entrySize = w ? 64 : 40;
    Bytes elf(shape.bigEndian);
    elf.Append(QByteArray("\x7f" "ELF", 4));
    elf.Append(QByteArray(1, static_cast<char>(w ? 2 : 1)));
    elf.Append(QByteArray(1, static_cast<char>(shape.bigEndian ? 2 : 1)));
    elf.Append(QByteArray(1, 1));
    elf.data.resize(headerSize, '\0');
    elf.Put(16, 1, 2);  // relocatable
    elf.Put(18, 62, 2); // x86-64, not that it matters
    elf.Put(20, 1, 4);

    // Section headers refer to names by offset into this block: ".shstrtab" starts at 1, after the
    // leading NUL, and the shape's name at 1 + 9 + 1 = 11.
    const QByteArray names = QByteArray(1, '\0') + ".shstrtab" + '\0' + shape.sectionName + '\0';
    const qsizetype namesAt = elf.data.size();
    elf.Append(names);
    elf.Align(4);
    const qsizetype notesAt = elf.data.size();
    elf.Append(shape.notes);
    elf.Align(8);
    const qsizetype tableAt = elf.data.size();
    const bool withNotes = !shape.notes.isNull();
    const int sections = withNotes ? 3 : 2;

    const auto header = [&](int index, quint32 name, quint32 type, quint64 offset, quint64 size) {
        const qsizetype at = tableAt + index * entrySize;
        elf.Put(at, name, 4);
        elf.Put(at + 4, type, 4);
        elf.Put(at + (w ? 0x18 : 0x10), offset, w ? 8 : 4);
        elf.Put(at + (w ? 0x20 : 0x14), size, w ? 8 : 4);
        // Touching the last byte stretches the buffer to a full entry, so the fields left out
        // exist as zeros even in the final entry.
        elf.Put(at + entrySize - 1, 0, 1);
    };
    // ELF reserves entry 0 as an empty one, so real sections start at index 1.
    header(0, 0, 0, 0, 0);
    header(1, 1, 3, static_cast<quint64>(namesAt), static_cast<quint64>(names.size()));
    if (withNotes) {
        // A 32-byte note then claims 4128 bytes, far more than the small file holds.
        const quint64 size = static_cast<quint64>(shape.notes.size()) + (shape.truncateSection ? 4096 : 0);
        header(2, 11, 7, static_cast<quint64>(notesAt), size);
    }

    // The table's place is known only now, so these fields are written into the header space
    // reserved above.
    elf.Put(w ? 0x28 : 0x20, static_cast<quint64>(tableAt), w ? 8 : 4);
    elf.Put(w ? 0x34 : 0x28, static_cast<quint64>(headerSize), 2);
    elf.Put(w ? 0x3A : 0x2E, static_cast<quint64>(entrySize), 2);
    elf.Put(w ? 0x3C : 0x30, static_cast<quint64>(sections), 2);
    elf.Put(w ? 0x3E : 0x32, 1, 2);
    return elf.data;
}

} // namespace

class VersionInfoTest : public QObject {
    Q_OBJECT

private slots:
    void readsCraftedFiles_data();
    void readsCraftedFiles();
    void readsBuiltFiles_data();
    void readsBuiltFiles();
};

void VersionInfoTest::readsCraftedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("major"); // -1: no version record

    // The caller has to build the notes with the same byte order it passes here.
    const auto shape = [](bool wide, bool bigEndian, QByteArray notes) {
        ElfShape s;
        s.wide = wide;
        s.bigEndian = bigEndian;
        s.notes = std::move(notes);
        return s;
    };
    QTest::newRow("64-bit little-endian, major 1") << MakeElf(shape(true, false, VersionNote(false, 1))) << 1;
    QTest::newRow("64-bit little-endian, major 12") << MakeElf(shape(true, false, VersionNote(false, 12))) << 12;
    QTest::newRow("64-bit little-endian, major 65535")
        << MakeElf(shape(true, false, VersionNote(false, 65535))) << 65535;
    QTest::newRow("64-bit big-endian, major 12") << MakeElf(shape(true, true, VersionNote(true, 12))) << 12;
    QTest::newRow("32-bit little-endian, major 65535")
        << MakeElf(shape(false, false, VersionNote(false, 65535))) << 65535;
    QTest::newRow("32-bit big-endian, major 1") << MakeElf(shape(false, true, VersionNote(true, 1))) << 1;
    // The first note has to be stepped over by its own sizes to reach ours.
    QTest::newRow("ours after another owner's note")
        << MakeElf(shape(true, false, Note(false, "GNU", 1, {4, 4}) + VersionNote(false, 12))) << 12;

    QTest::newRow("no note section") << MakeElf(shape(true, false, QByteArray())) << -1;
    ElfShape longer = shape(true, false, VersionNote(false, 1));
    longer.sectionName = ".note.tarnwick.versions";
    QTest::newRow("section name that only begins like ours") << MakeElf(longer) << -1;
    QTest::newRow("another owner's note only")
        << MakeElf(shape(true, false, Note(false, "Tarnwic", 1, {1, 0, 0, 0}))) << -1;
    QTest::newRow("our owner with another note type")
        << MakeElf(shape(true, false, Note(false, "Tarnwick", 2, {1, 0, 0, 0}))) << -1;
    QTest::newRow("note without a description") << MakeElf(shape(true, false, Note(false, "Tarnwick", 1, {}))) << -1;
    ElfShape cut = shape(true, false, VersionNote(false, 1));
    cut.truncateSection = true;
    QTest::newRow("section running past the end of the file") << MakeElf(cut) << -1;
    // 40 is 0x28, so the cut falls right before the section table offset of the 64-byte header.
    QTest::newRow("header cut short") << MakeElf(shape(true, false, VersionNote(false, 1))).left(40) << -1;
    QTest::newRow("not an ELF file") << QByteArray("#!/bin/sh\necho Version 1\n") << -1;
    QTest::newRow("empty file") << QByteArray() << -1;
}

void VersionInfoTest::readsCraftedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, major);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("program");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), file.size());
    // Closing flushes QFile's buffer, so the reader, which opens the path itself, sees all the
    // bytes.
    out.close();

    const std::optional<uint16_t> read = ReadFileVersionMajor(path.toStdString());
    QCOMPARE(read.has_value() ? int(*read) : -1, major);
}

void VersionInfoTest::readsBuiltFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("major");

    QTest::newRow("the program") << QStringLiteral(TARNWICK_EXECUTABLE) << TARNWICK_VERSION_MAJOR;
    // Expects the test binary to carry the note too, with the same major as the program.
    QTest::newRow("this test program") << QCoreApplication::applicationFilePath() << TARNWICK_VERSION_MAJOR;
    QTest::newRow("object with major 12") << QStringLiteral(NOTE_MAJOR_12_OBJECT) << 12;
    QTest::newRow("object with major 65535") << QStringLiteral(NOTE_MAJOR_65535_OBJECT) << 65535;
    QTest::newRow("object without the note") << QStringLiteral(NO_NOTE_OBJECT) << -1;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/tarnwick") << -1;
}

void VersionInfoTest::readsBuiltFiles()
{
    QFETCH(QString, path);
    QFETCH(int, major);
    const std::optional<uint16_t> read = ReadFileVersionMajor(path.toStdString());
    QCOMPARE(read.has_value() ? int(*read) : -1, major);
}

// Supplies a main with a QCoreApplication, which applicationFilePath needs, and no GUI. The moc
// include follows because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(VersionInfoTest)
#include "version_info_test.moc"
