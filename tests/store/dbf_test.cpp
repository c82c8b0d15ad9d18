/*
 * Tests the table file layer through Store and WorkArea. Tables are created with createTable,
 * opened with use and filled with appendBlank and put, and then the bytes on disk are read back
 * and checked field by field. Other tests write raw bytes with writeBytes to imitate tables
 * written by other programs, or damaged files, and check what opening them reports. Two tests hand
 * the file to the external python3 dbfread reader. Each test works in its own TempDir, and the
 * scoped Store blocks end before their file is read.
 */
#include "store/dbf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "helpers.h"
#include "store/error.h"
#include "store/faults.h"
#include "store/store.h"

using namespace store;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

// Six fields that cover char, numeric with and without decimals, date and logic. With the deletion
// flag, their widths give a 43-byte record.
std::vector<FieldDef> voucherFields() {
    return {{"MESV", Type::Char, 2, 0},
            {"VOU", Type::Num, 4, 0},
            {"FECHA", Type::Date, 8, 0},
            {"DEBE", Type::Num, 17, 2},
            {"TC", Type::Num, 10, 5},
            {"OK", Type::Logic, 1, 0}};
}

TEST(DbfFile, WritesThePublishedHeaderByteForByte) {
    TempDir dir;
    Store::createTable(dir.file("t"), voucherFields());
    {
        Store s;
        WorkArea* a = s.use(dir.file("t"), "t", false);
        for (int i = 1; i <= 2; ++i) {
            ASSERT_TRUE(a->appendBlank());
            a->put("mesv", Value("01"));
            a->put("vou", Value(i));
            a->put("fecha", Value(*Date::fromYmd(2012, 1, 15)));
            a->put("debe", Value(Decimal::of("-12.5")));
            a->put("tc", Value(Decimal::of("2.855")));
            a->put("ok", Value(i == 1));
        }
        // markDeleted acts on the current record, which is the last one appended, so only the
        // second record carries the asterisk flag.
        a->markDeleted();
    }
    auto b = readBytes(dir.file("t.dbf"));
    // The header is 32 fixed bytes, one 32-byte descriptor per field and a one-byte terminator: 32
    // + 192 + 1 = 225. A record is the deletion flag plus the field widths: 1 + 2 + 4 + 8 + 17 +
    // 10 + 1 = 43.
    const std::size_t header = 32 + 32 * 6 + 1, rec = 1 + 2 + 4 + 8 + 17 + 10 + 1;
    // The file holds the header, two records and one trailing end-of-file byte: 225 + 86 + 1 = 312
    // bytes.
    ASSERT_EQ(b.size(), header + 2 * rec + 1);
    EXPECT_EQ(b[0], 0x03);
    // The last-update date in bytes 1 to 3 must be the local date at the time of the test.
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(b[1], tm.tm_year);  // years since 1900
    EXPECT_EQ(b[2], tm.tm_mon + 1);
    EXPECT_EQ(b[3], tm.tm_mday);
    // The record count is a little-endian 32-bit value in bytes 4 to 7.
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 2);
    // Header length and record length are little-endian 16-bit values, so 225 is stored as 0xE1
    // then 0x00.
    EXPECT_EQ(b[8] | b[9] << 8, static_cast<int>(header));
    EXPECT_EQ(b[10] | b[11] << 8, static_cast<int>(rec));
    // Descriptors start at offset 32, one every 32 bytes. Each holds the name from byte 0, the
    // type letter at byte 11, the width at byte 16 and the decimals at byte 17.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[32]), 4), "MESV");
    EXPECT_EQ(b[32 + 4], 0);  // names are NUL-padded
    EXPECT_EQ(b[32 + 11], 'C');
    // The fourth descriptor, at offset 32 + 96, is DEBE: numeric, width 17, two decimals.
    EXPECT_EQ(b[32 + 32 * 3 + 11], 'N');
    EXPECT_EQ(b[32 + 32 * 3 + 16], 17);
    EXPECT_EQ(b[32 + 32 * 3 + 17], 2);
    EXPECT_EQ(b[header - 1], 0x0D);
    // Records start right after the header and follow each other with no separator.
    std::string r1(reinterpret_cast<char*>(&b[header]), rec), r2(reinterpret_cast<char*>(&b[header + rec]), rec);
    // Every field is fixed width. The record is a blank deletion flag, MESV as given, VOU
    // right-aligned in 4, FECHA as year, month and day digits, DEBE right-aligned in 17 with two
    // decimals, TC in 10 with five decimals, and T or F for the logic field.
    EXPECT_EQ(r1, " 01   120120115           -12.50   2.85500T");
    EXPECT_EQ(r2, "*01   220120115           -12.50   2.85500F");
    // A single end-of-file byte follows the last record.
    EXPECT_EQ(b.back(), 0x1A);
}

TEST(DbfFile, AnotherReaderSeesOurValuesAndDeletionFlags) {
    // The test is skipped rather than failed when python3 cannot import dbfread. Only the exit
    // status of that shell check is used.
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbfread is not installed";
    TempDir dir;
    Store::createTable(dir.file("t"), voucherFields());
    {
        Store s;
        WorkArea* a = s.use(dir.file("t"), "t", false);
        a->appendBlank();
        a->put("mesv", Value("05"));
        a->put("vou", Value(12));
        a->put("fecha", Value(*Date::fromYmd(2012, 5, 31)));
        a->put("debe", Value(Decimal::of("1234.56")));
        a->put("ok", Value(true));
        // The second record gets only MESV before it is marked deleted, so the reader must list it
        // among the deleted records and not among the live ones.
        a->appendBlank();
        a->put("mesv", Value("06"));
        a->markDeleted();
    }
    // The script prints the field names, then each live record's values, then the MESV of each
    // deleted record.
    std::string script = dir.file("read.py");
    std::ofstream(script) << "import dbfread,sys\n"
                             "t = dbfread.DBF(sys.argv[1], load=True, ignore_missing_memofile=True)\n"
                             "print([f.name for f in t.fields])\n"
                             "for r in t.records: print(r['MESV'], r['VOU'], r['FECHA'], r['DEBE'], r['TC'], r['OK'])\n"
                             "for r in t.deleted: print('deleted', r['MESV'])\n";
    // Both stdout and stderr go to out.txt, so a Python error shows up in the compared text.
    std::string cmd = "/usr/bin/python3 " + script + " " + dir.file("t.dbf") + " > " + dir.file("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir.file("out.txt"));
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "['MESV', 'VOU', 'FECHA', 'DEBE', 'TC', 'OK']\n"
                   "05 12 2012-05-31 1234.56 None True\n"  // a never-written number stays blank, as xBase appends it
                   "deleted 06\n");
}

// A table as another program writes it: lower-case names, a header longer than
// its descriptors need, a record count of zero with data after the header.
std::vector<unsigned char> foreignTable() {
    // The 32-byte fixed header starts zeroed, and only the bytes set below carry values.
    std::vector<unsigned char> b(32, 0);
    b[0] = 0x03;
    b[1] = 99, b[2] = 12, b[3] = 31;
    b[4] = 2;
    // 32 + 64 + 1 + 263 = 360, which is split into low byte 104 and high byte 1.
    int header = 32 + 2 * 32 + 1 + 263;  // padded like some writers do
    b[8] = header & 0xFF, b[9] = header >> 8;
    // Record length 12 is the deletion flag plus CODE's 5 and AMT's 6.
    b[10] = 1 + 5 + 6;
    // Appends one 32-byte descriptor: the name NUL-padded from byte 0, the type at byte 11, the
    // width at 16 and the decimals at 17.
    auto field = [&](const char* name, char type, int len, int dec) {
        std::vector<unsigned char> d(32, 0);
        for (int i = 0; name[i]; ++i) d[i] = static_cast<unsigned char>(name[i]);
        d[11] = static_cast<unsigned char>(type);
        d[16] = static_cast<unsigned char>(len);
        d[17] = static_cast<unsigned char>(dec);
        b.insert(b.end(), d.begin(), d.end());
    };
    field("code", 'C', 5, 0);
    field("amt", 'N', 6, 2);
    b.push_back(0x0D);
    // Zero-fills from the terminator up to the declared header length, so the records begin at
    // offset 360 and not right after the terminator.
    b.resize(header, 0);
    // Each literal is exactly 12 characters, which is one record. The asterisk marks the second
    // record as deleted.
    for (const char* rec : {" abc    12.5", "*zz       -1"}) b.insert(b.end(), rec, rec + 12);
    return b;  // no end-of-file marker either
}

// The tables we create say their code page (the language driver of header byte 29,
// 0x03 for Windows-1252), so that another reader decodes accented names without
// being told; a table written by another program keeps its own mark.
TEST(DbfFile, CreatedTablesCarryTheWindows1252Mark) {
    TempDir dir;
    Store::createTable(dir.file("pc"), {{"RS", Type::Char, 20, 0}});
    {
        Store s;
        WorkArea* a = s.use(dir.file("pc"), "pc", false);
        a->appendBlank();
        // The literal is split after each hex escape so that the letters a and e that follow,
        // which are themselves hex digits, are not read into the escape.
        a->put("rs", Value("Pe\xF1" "a N\xFA\xF1" "ez S.A.C."));  // as the screens store it
    }
    // Byte 29 is checked directly here, and again below through the encoding dbfread chooses.
    EXPECT_EQ(readBytes(dir.file("pc.dbf"))[29], 0x03);
    std::string script = dir.file("read.py");
    std::ofstream(script) << "import dbfread,sys\n"
                             "t = dbfread.DBF(sys.argv[1])\n"
                             "sys.stdout.buffer.write((t.encoding + ' ' + next(iter(t))['RS']).encode('utf-8'))\n";
    std::string out = dir.file("out.txt");
    // On failure, the message carries the size of the captured output.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + dir.file("pc.dbf") + " > " + out + " 2>&1").c_str()), 0)
        << testing_support::readBytes(out).size();
    auto got = readBytes(out);
    // The accented letters, stored as single Windows-1252 bytes, must come back as the same
    // letters.
    EXPECT_EQ(std::string(got.begin(), got.end()), "cp1252 Peña Núñez S.A.C.");

    auto foreign = foreignTable();
    writeBytes(dir.file("other.dbf"), foreign);
    {
        Store s;
        // Appending a record to the foreign table must not replace its byte 29 with our mark.
        WorkArea* a = s.use(dir.file("other"), "o", false);
        a->appendBlank();
        a->put("code", Value("x"));
    }
    EXPECT_EQ(readBytes(dir.file("other.dbf"))[29], foreign[29]);
}

TEST(DbfFile, OpensTablesWrittenByOtherPrograms) {
    TempDir dir;
    auto bytes = foreignTable();
    // The file name and extension are upper case, while use is given the name in lower case.
    writeBytes(dir.file("FOREIGN.DBF"), bytes);
    Store s;
    WorkArea* a = s.use(dir.file("foreign"), "f", false);  // name found whatever its case
    ASSERT_NE(a, nullptr);
    // Lower-case descriptor names come back in upper case, and field lookups ignore case.
    EXPECT_EQ(a->fields()[0].name, "CODE");
    // Char values keep their trailing blanks up to the field width of 5.
    EXPECT_EQ(a->text("CoDe"), "abc  ");
    EXPECT_EQ(a->num("amt"), Decimal::of("12.5"));
    // With deleted records hidden, skipping from the first record passes over the deleted second
    // one and reaches end of file.
    a->skip();
    EXPECT_TRUE(a->eof());  // the second record is deleted
    // Once deleted records are shown, goBottom lands on the second record, whose AMT text parses
    // as -1.
    s.settings().deletedHidden = false;
    a->goBottom();
    EXPECT_TRUE(a->deleted());
    EXPECT_EQ(a->num("amt"), Decimal(-1));
}

TEST(DbfFile, DamagedFilesGiveClearErrorsNamingTheFile) {
    TempDir dir;
    Store::createTable(dir.file("good"), voucherFields());
    {
        Store s;
        WorkArea* a = s.use(dir.file("good"), "g", false);
        // Three blank records give a file of 225 + 3 * 43 + 1 = 355 bytes.
        for (int i = 0; i < 3; ++i) a->appendBlank();
    }
    auto good = readBytes(dir.file("good.dbf"));
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* says;
    };
    std::vector<Case> cases;
    // Each case names a file, gives its bytes and gives a phrase that the error message must
    // contain.
    cases.push_back({"empty", {}, "cabecera incompleta"});
    // 20 bytes fall short of the 32-byte fixed header.
    cases.push_back({"short", std::vector<unsigned char>(good.begin(), good.begin() + 20), "cabecera incompleta"});
    auto truncated = good;
    // Cutting 60 bytes leaves 70 after the 225-byte header, which is less than the 129 that the
    // three records need.
    truncated.resize(good.size() - 60);
    cases.push_back({"truncated", truncated, "indica 3 registros"});
    auto badRecLen = good;
    // A record length of 44 no longer matches the sum of the field widths, which is 43.
    badRecLen[10] = static_cast<unsigned char>(badRecLen[10] + 1);
    cases.push_back({"reclen", badRecLen, "no coincide"});
    auto badVersion = good;
    badVersion[0] = 0x30;
    cases.push_back({"version", badVersion, "no es una tabla"});
    auto noTerminator = good;
    // Offset 224 is the terminator after the six descriptors, at header length minus one.
    noTerminator[32 + 32 * 6] = 'X';
    cases.push_back({"terminator", noTerminator, "fin de la lista"});
    auto badType = good;
    // An unknown type letter goes in the first descriptor.
    badType[32 + 11] = 'Q';
    cases.push_back({"type", badType, "tipo no admitido"});
    // Each damaged file must fail to open with a Damaged error that names its path and contains
    // the expected phrase. An open that succeeds counts as a failure.
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".dbf");
        writeBytes(path, c.bytes);
        Store s;
        try {
            s.use(path, "x", false);
            ADD_FAILURE() << c.name << " opened";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    Store s;
    try {
        // A missing table is reported as NotFound, not as Damaged.
        s.use(dir.file("missing"), "m", false);
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
    WorkArea* g = s.use(dir.file("good"), "g", false);
    try {
        // An unknown field name is a NoField error that names the table file.
        g->get("nosuch");
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NoField);
        EXPECT_NE(std::string(e.what()).find("good.dbf"), std::string::npos);
    }
}

TEST(DbfFile, ANumberThatDoesNotFitIsRefusedAndTheRecordKeepsItsValue) {
    TempDir dir;
    Store::createTable(dir.file("t"), voucherFields());
    Store s;
    WorkArea* a = s.use(dir.file("t"), "t", false);
    a->appendBlank();
    // VOU is 4 wide with no decimals, so 9999 is the largest value that fits and 10000 would need
    // five characters.
    a->put("vou", Value(9999));
    try {
        a->put("vou", Value(10000));
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Overflow);
        EXPECT_NE(std::string(e.what()).find("VOU"), std::string::npos);
    }
    // The refused put leaves the record's earlier value in place.
    EXPECT_EQ(a->num("vou"), Decimal(9999));
    EXPECT_THROW(a->put("vou", Value("12")), StoreError);  // wrong type
    // The value kept after both refusals is the one written to disk, as the reopen shows.
    a->commit();
    s.closeAll();
    WorkArea* b = s.use(dir.file("t"), "t", false);
    EXPECT_EQ(b->num("vou"), Decimal(9999));
}

TEST(DbfFile, CreateRefusesBadFieldLists) {
    TempDir dir;
    // Each list breaks one rule: no fields, an 11-character name, two names equal but for case, a
    // numeric width of 21, four decimals in a width of 5, a date that is not 8 wide, and a name
    // with a hyphen.
    std::vector<std::vector<FieldDef>> bad = {
        {},
        {{"TOOLONGNAME", Type::Char, 5, 0}},
        {{"A", Type::Char, 5, 0}, {"a", Type::Num, 5, 0}},
        {{"N", Type::Num, 21, 0}},
        {{"N", Type::Num, 5, 4}},
        {{"D", Type::Date, 10, 0}},
        {{"BAD-NAME", Type::Char, 1, 0}},
    };
    for (const auto& f : bad) EXPECT_THROW(Store::createTable(dir.file("x"), f), StoreError);
    // wide texts use the decimals byte as the high byte of the width
    Store::createTable(dir.file("wide"), {{"LTXT", Type::Char, 512, 0}});
    Store s;
    WorkArea* a = s.use(dir.file("wide"), "w", false);
    // 512 is 0x200, so the width byte holds 0 and the decimals byte holds 2, and they are read
    // back as one length of 512.
    EXPECT_EQ(a->fields()[0].length, 512);
    a->appendBlank();
    // A full-width value whose last character differs shows that all 512 bytes are stored and read
    // back.
    a->put("ltxt", Value(std::string(511, 'x') + "y"));
    a->commit();
    EXPECT_EQ(a->text("ltxt").back(), 'y');
}

}  // namespace

// Many records appended at once, as the reports write their work tables: each where its
// own append would have put it, the end marker after the last; a write that fails leaves
// the file byte for byte as it was; shared, the records go one by one under the header lock.
TEST(DbfFile, AppendsManyRecordsAtOnceOrNone) {
    testsupport::TempDir dir;
    const std::string path = dir.file("filas.dbf");
    // Records here are 10 bytes: the flag, CODIGO's 3 and MONTO's 6.
    store::DbfFile::create(path, {{"CODIGO", store::Type::Char, 3, 0}, {"MONTO", store::Type::Num, 6, 1}});
    auto rows = [](const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& t : texts) out += " " + t;  // the deletion flag, then the fields
        return out;
    };
    {
        store::DbfFile f(path, store::OpenMode::Exclusive);
        const std::string first = rows({"A01 123.4", "B02  -5.0"});
        // appendMany returns the number of the first record it appended: 1 for this batch, and 3
        // for the next one.
        EXPECT_EQ(f.appendMany(first.data(), 2), 1u);
        const std::string second = rows({"C03   0.5"});
        EXPECT_EQ(f.appendMany(second.data(), 1), 3u);
        EXPECT_EQ(f.recordCount(), 3u);
        // The first write is made to fail short. The batch must then throw and leave both the file
        // bytes and the record count unchanged.
        store::faults::arm(store::faults::Call::Write, 1, store::faults::Failure::ShortWrite);
        const std::vector<unsigned char> before = testing_support::readBytes(path);
        const std::string third = rows({"D04   1.0", "E05   2.0"});
        EXPECT_THROW(f.appendMany(third.data(), 2), store::StoreError);
        store::faults::disarm();
        EXPECT_EQ(testing_support::readBytes(path), before);
        EXPECT_EQ(f.recordCount(), 3u);
    }
    {
        // In shared mode the batch still lands after the three records, as records 4 and 5.
        store::DbfFile f(path, store::OpenMode::Shared);
        const std::string fourth = rows({"F06   7.0", "G07   8.0"});
        EXPECT_EQ(f.appendMany(fourth.data(), 2), 4u);
    }
    store::Store s;
    store::WorkArea* a = s.use(path, "filas", false);
    std::vector<std::string> read;
    for (a->goTop(); !a->eof(); a->skip()) read.push_back(a->text("CODIGO") + " " + a->num("MONTO").toFixed(1));
    // The failed batch, D04 and E05, never appears. MONTO is read back with one decimal.
    EXPECT_EQ(read, (std::vector<std::string>{"A01 123.4", "B02 -5.0", "C03 0.5", "F06 7.0", "G07 8.0"}));
    const std::vector<unsigned char> bytes = testing_support::readBytes(path);
    // The end marker follows the last appended record.
    EXPECT_EQ(bytes.back(), 0x1A);
}
