/*
 * Builds the inputs and starting corpora for the fuzz harnesses. Every file is written under one
 * private scratch directory that is made on first use and removed at exit. makeSampleTable,
 * sampleKeys and soundIndexes produce a fixed table and its index files. editInput, patchInput and
 * patched pack and unpack the byte layout of the edit harness. checkFiles and checkInput are the
 * two directions of the multi-file format of the check harness, and seeds hands each harness its
 * starting inputs by name.
 */
#include "fuzz/common.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "store/store.h"
#include "vouchers/ubl_space.h"

namespace fuzzing {

// Returns the same directory path on every call. It is built once, on the first call, and every
// other helper here writes beneath it.
const std::string& scratch() {
    // Never destroyed: the removal at exit runs after the destructors of statics.
    static const std::string* dir = [] {
        // Uses /dev/shm when it exists as a directory, and /tmp otherwise.
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        // The string is heap-allocated and mutable because mkdtemp rewrites the trailing XXXXXX in
        // place through data().
        auto* tmpl = new std::string(std::string(base) + "/qrx-fuzz-XXXXXX");
        // Without a directory none of the harnesses can write their files, so a failure here
        // aborts.
        if (!::mkdtemp(tmpl->data())) std::abort();
        // The handler calls scratch() again, which by then returns the path already made. The
        // error_code overload keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return tmpl;
    }();
    return *dir;
}

// Writes the buffer as a whole binary file and aborts on an open failure or a short write.
void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    // With size zero the write is skipped, so an empty file is still created even when data is
    // null.
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates a six-field table at path and fills it with kSampleRecords records whose values come
// only from the record number. The same call therefore writes the same bytes every time.
void makeSampleTable(const std::string& path) {
    using namespace store;
    Store::createTable(path, {{"CUENTA", Type::Char, 10, 0},
                              {"NOMBRE", Type::Char, 30, 0},
                              {"FECHA", Type::Date, 8, 0},
                              {"IMPORTE", Type::Num, 12, 2},
                              {"ACTIVO", Type::Logic, 1, 0},
                              {"TC", Type::Num, 10, 5}});
    // The work area is opened through a fresh Store and closed with closeAll before the raw patch
    // below, so the header is rewritten only after the store has flushed it.
    Store s;
    WorkArea* a = s.use(path, "muestra", false);
    for (int i = 1; i <= kSampleRecords; ++i) {
        a->appendBlank();
        // For i = 1 the account is 10 + 37 % 60 = 47 with "1" appended, giving "471". For i = 3 it
        // is 10 + 111 % 60 = 61, and nothing is appended because 3 % 3 is zero. This gives keys of
        // two and three characters that sort out of record order.
        a->put("cuenta", Value(std::to_string(10 + (i * 37) % 60) + (i % 3 ? "1" : "")));
        a->put("nombre", Value(std::string(i % 2 ? "Peña " : "Núñez ") + std::to_string(i)));
        // The day is 1 + i % 28, so it stays within 1..28 and exists in every month.
        a->put("fecha", Value(*Date::fromYmd(2012, 1 + i % 12, 1 + i % 28)));
        // Every fifth record is negative. For i = 5 the amount is -5 * 12345 = -61725 units at two
        // decimals, which is -617.25.
        a->put("importe", Value(Decimal::fromUnits((i % 5 ? 1 : -1) * i * 12345, 2)));
        a->put("activo", Value(i % 2 == 0));
        // The amount grows by 731 units per record at five decimals. For i = 1 it is 280731, which
        // is 2.80731.
        a->put("tc", Value(Decimal::fromUnits(280000 + i * 731, 5)));
        // Every seventh record is marked deleted, so the indexes built from this table also meet
        // deleted records.
        if (i % 7 == 0) a->markDeleted();
    }
    s.closeAll();
    // The header carries the day it was written: a fixed date keeps the bytes the same.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) std::abort();
    // These three bytes overwrite bytes 1 to 3 of the file, right after its first byte.
    const unsigned char date[3] = {112, 12, 31};
    std::fseek(f, 1, SEEK_SET);
    std::fwrite(date, 1, 3, f);
    std::fclose(f);
}

// The key expressions that soundIndexes builds an index for, in order. Their order also sets which
// one also gets a FOR condition.
const std::vector<std::string>& sampleKeys() {
    static const std::vector<std::string> keys = {
        "cuenta",                              // 10 bytes: one page
        "cuenta+nombre",                       // 40 bytes: two levels
        "nombre+space(70)+cuenta",             // 110 bytes: three levels
        "dtos(fecha)+cuenta",                  // dates as text
        "fecha",                               // a date key
        "importe",                             // a numeric key with decimals
        "upper(nombre)",                       // upper case of accented text
        "str(importe,12,2)+padl(cuenta,12)",   // widths
    };
    return keys;
}

// Packs an edit input as one count byte, the operations and then the index bytes. Operations
// beyond kMaxOps are dropped, and the count byte holds the number kept.
std::string editInput(const std::string& ops, const std::string& index) {
    std::string in(1, static_cast<char>(ops.size() > kMaxOps ? kMaxOps : ops.size()));
    in += ops.substr(0, kMaxOps);
    return in + index;
}

// Same layout as editInput, but the index part is the selector byte which followed by patches.
// kPatchForm is then OR-ed into the count byte, so the count and the form flag share that first
// byte.
std::string patchInput(const std::string& ops, std::uint8_t which, const std::string& patches) {
    std::string in = editInput(ops, std::string(1, static_cast<char>(which)) + patches);
    in[0] = static_cast<char>(in[0] | kPatchForm);
    return in;
}

// Rebuilds an index from a tail: tail[0] modulo the number of sound indexes picks one to copy, and
// each following group of three bytes is a little-endian offset and a byte to store there.
std::string patched(const std::vector<std::string>& sound, const std::uint8_t* tail, std::size_t size) {
    // An empty tail or an empty list gives an empty string instead of indexing out of range.
    if (size == 0 || sound.empty()) return {};
    std::string ix = sound[tail[0] % sound.size()];
    // Only whole triples are read, so one or two leftover bytes are ignored. A later triple with
    // the same offset overwrites an earlier one.
    for (std::size_t i = 1; i + 3 <= size; i += 3) {
        // For the triple 00 04 00 the offset is 0x00 | 0x04 << 8 = 1024, and that byte is set to
        // zero when the copy is longer than 1024 bytes.
        std::size_t at = static_cast<std::size_t>(tail[i] | tail[i + 1] << 8);
        // Offsets past the end of the copy are skipped, so a patch never grows the index.
        if (at < ix.size()) ix[at] = static_cast<char>(tail[i + 2]);
    }
    return ix;
}

namespace {

// Writes a table with the given fields and number of records to the fixed path seed.dbf in scratch
// and returns its bytes. Every call reuses that path.
std::string tableBytes(const std::vector<store::FieldDef>& fields, int records, bool fill) {
    using namespace store;
    std::string path = scratch() + "/seed.dbf";
    Store::createTable(path, fields);
    Store s;
    WorkArea* a = s.use(path, "seed", false);
    for (int i = 1; i <= records; ++i) {
        a->appendBlank();
        // With fill false the records stay as appendBlank left them, which gives seeds of blank
        // values.
        if (!fill) continue;
        for (const FieldInfo& f : a->fields()) {
            switch (f.type) {
                case Type::Char: a->put(f.name, Value("Año " + std::to_string(i))); break;
                case Type::Num:
                    // Decimals passed to fromUnits are capped at two. For record 3 of a field with
                    // five decimals this stores 3 units at two decimals, which is 0.03.
                    a->put(f.name, Value(Decimal::fromUnits(i, f.decimals > 2 ? 2 : f.decimals)));
                    break;
                case Type::Date: a->put(f.name, Value(*Date::fromYmd(2000 + i, 2, 29 - i % 2))); break;
                case Type::Logic: a->put(f.name, Value(i % 2 == 1)); break;
            }
        }
        // The second record is marked deleted, so any table with two or more records carries one
        // deleted record.
        if (i == 2) a->markDeleted();
    }
    s.closeAll();
    return readFile(path);
}

}  // namespace

// Builds the sample table, then one index file per sample key, and returns the bytes of each. The
// second key is rebuilt with a FOR condition, so the result holds one more entry than there are
// keys.
std::vector<std::string> soundIndexes() {
    std::string table = scratch() + "/seedtab.dbf";
    makeSampleTable(table);
    std::vector<std::string> out;
    store::Store s;
    store::WorkArea* a = s.use(table, "muestra", false);
    int n = 0;
    for (const std::string& key : sampleKeys()) {
        // n is incremented here, so the n == 2 test below is true right after the second key's
        // file is written.
        std::string file = scratch() + "/seed" + std::to_string(n++) + ".ntx";
        a->createIndex(file, key);
        out.push_back(readFile(file));
        if (n == 2) {  // one with a FOR condition
            // The same file is rebuilt in place with the condition, so both versions are captured
            // only because the plain one was read just before.
            a->createIndex(file, key, "activo .and. importe > 0");
            out.push_back(readFile(file));
        }
    }
    s.closeAll();
    return out;
}

// Splits a check-harness input into at most 16 files, writes each into a freshly emptied
// scratch/check directory and returns their paths in input order.
std::vector<std::string> checkFiles(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(scratch()) / "check";
    std::error_code ec;
    // The directory is removed and made again on every call, so no file from an earlier input is
    // left for the validator to see.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    std::vector<std::string> paths;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The loop runs while at <= size, so an empty input still gives one part, and a separator at
    // the very end gives a final empty part. Each of these becomes the file "_" with no bytes.
    for (std::size_t at = 0; at <= input.size();) {
        std::size_t end = input.find(kFileSeparator, at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view part = input.substr(at, end - at);
        at = end + 1;
        const std::size_t nl = part.find('\n');
        // The name is the text before the first line feed, or the whole part when there is none,
        // cut to 100 characters. For "a.txt\nxy" the name is "a.txt" and the bytes are "xy".
        std::string name(part.substr(0, std::min<std::size_t>(nl == std::string_view::npos ? part.size() : nl, 100)));
        // Replacing '/' and NUL keeps every file directly in the check directory, with a name the
        // file system accepts.
        for (char& c : name)
            if (c == '/' || c == '\0') c = '_';
        // Empty, "." and ".." would not name a new file inside the directory, so they become "_".
        if (name.empty() || name == "." || name == "..") name = "_";
        // A part without a line feed has no bytes. Parts that end up with the same name write the
        // same file, so the last one wins while the path is listed once for each.
        const std::string_view bytes = nl == std::string_view::npos ? std::string_view() : part.substr(nl + 1);
        const std::string path = (dir / name).string();
        writeFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        paths.push_back(path);
        // Parts after the sixteenth are never written.
        if (paths.size() == 16) break;
    }
    return paths;
}

// The inverse of checkFiles: joins name, line feed and bytes for each pair, with kFileSeparator
// only between pairs. Bytes that contain the separator would split into extra files when read
// back.
std::string checkInput(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string s;
    for (const auto& [name, bytes] : files) {
        if (!s.empty()) s += kFileSeparator;
        s += name + "\n" + bytes;
    }
    return s;
}

namespace {

// The records of a file, each closed by CR LF.
std::string records(std::initializer_list<const char*> lines) {
    // Every line, the last included, gets its CR LF terminator.
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// The seeds of the check harness: the books and registers the program writes for its golden
// files (the books of January and December of a company, its registers of February in both
// families), a file of the benefit-declaration program and one of the annual declaration.
std::vector<std::string> checkSeeds() {
    // Each seed file name is this prefix followed by a further string of digits and .txt.
    const std::string le = "LE20601234565";
    const std::string january = records(
        {"20260100|00050001|A1|1011|||PEN|||00||1|01/01/2026||01/01/2026|ASIENTO DE APERTURA||1050.00|0.00||1|",
         "20260100|00050001|A2|104101|||PEN|||00||1|01/01/2026||01/01/2026|ASIENTO DE APERTURA||5250.00|0.00||1|",
         "20260100|00050001|A3|5011|||PEN|||00||1|01/01/2026||01/01/2026|ASIENTO DE APERTURA||0.00|6300.00||1|",
         "20260100|01010001|M1|6011|||PEN|||00||1|05/01/2026||05/01/2026|COMPRA DE MERCADERIAS||1000.00|0.00||1|",
         "20260100|01010001|M2|421201|||PEN|6|20509876542|01|F001|00001234|05/01/2026|03/02/2026|04/01/2026|COMPRA "
         "DE MERCADERIAS||0.00|1000.00||1|",
         "20260100|01020001|M1|104102|||USD|||00||1|12/01/2026||12/01/2026|VENTA EN DOLARES CLIENTE-ABC||337.40|0.00||"
         "1|",
         "20260100|01020001|M2|7011|||PEN|||00||1|12/01/2026||12/01/2026|VENTA EN DOLARES CLIENTE-ABC||0.00|337.40||"
         "1|",
         "20260100|01030002|M2|6011|||PEN|||00||2|20/01/2026||20/01/2026|PAGO EN EFECTIVO||50.00|0.00||1|",
         "20260100|01030002|M3|1011|||PEN|||00||2|20/01/2026||20/01/2026|-||0.00|50.00||1|"});
    // The literals are split right after each hex escape so that the letters which follow are not
    // read as more hex digits of that escape.
    const std::string januaryChart =
        records({"20260101|1011|Caja moneda nacional|01||||1|",
                 "20260101|104101|Banco de Cr\xE9"
                 "dito del Per\xFA M.N.|01||||1|",
                 "20260101|104102|Banco M.E.|01||||1|", "20260101|421201|Facturas por pagar|01||||1|",
                 "20260101|5011|Acciones|01||||1|",
                 "20260101|6011|Mercader\xED"
                 "as manufacturadas|01||||1|",
                 "20260101|7011|Mercader\xED"
                 "as|01||||1|"});
    const std::string december =
        records({"20261200|12010005|M1|6011|||PEN|||00||5|15/12/2026||15/12/2026|COMPRA DICIEMBRE||200.00|0.00||1|",
                 "20261200|12010005|M2|104101|||PEN|||00||5|15/12/2026||15/12/2026|COMPRA DICIEMBRE||0.00|200.00||1|",
                 "20261200|13050001|C1|5911|||PEN|||00||1|31/12/2026||31/12/2026|CIERRE||0.00|10.00||1|",
                 "20261200|13050001|C2|891|||PEN|||00||1|31/12/2026||31/12/2026|CIERRE||10.00|0.00||1|"});
    const std::string ple81 =
        records({"20260200|02010001|M2|10/02/2026|12/03/2026|01|F001||00001234||6|20509876542|DISTRIBUIDORA ANDINA "
                 "S.A.C.|1000.00|180.00|200.00|36.00|100.00|18.00|0.00|0.00|0.00|0.00|1534.00|PEN|||||||||||||||||1|",
                 "20260200|02010003|M2|15/02/2026||07|F001||00000050||6|20509876542|DISTRIBUIDORA ANDINA "
                 "S.A.C.|-100.00|-18.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-118.00|PEN||10/02/"
                 "2026|01|F001||00001234|||||||||||1|"});
    const std::string ple82 =
        records({"20260200|02010005|M2|18/02/2026|91|0001|4587|875.00|0.00|875.00|||||0.00|USD|3.500||GOOGLE IRELAND "
                 "LIMITED||IE6388047V|||||0.00|0.00|0.00||0.00||||||0|"});
    const std::string ple141 =
        records({"20260200|02020002|M2|12/02/2026||01|F001|00000102||6|20100070970|COMERCIAL DEL SUR, "
                 "S.A.|3400.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|3400.00|USD|3.400||||||||1|",
                 "20260200|02020004|M2|16/02/2026||07|F001|00000005||6|20100070970|COMERCIAL DEL SUR, "
                 "S.A.|0.00|-200.00|0.00|-36.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-236.00|PEN||03/02/"
                 "2026|01|F001|00000101||||1|"});
    const std::string rce = records(
        {"20601234565|EMPRESA DEMO, S.A.C.|202602||28/01/2026||01|E001||77||6|20509876542|DISTRIBUIDORA ANDINA "
         "S.A.C.|1728.00|311.04|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|2039.04|USD|3.456|||||||||||",
         "20601234565|EMPRESA DEMO, S.A.C.|202602||15/02/2026||07|F001||00000050||6|20509876542|DISTRIBUIDORA ANDINA "
         "S.A.C.|-100.00|-18.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-118.00|PEN||10/02/2026|01|F001||00001234||||"
         "||"});
    const std::string rceForeign =
        records({"202602||18/02/2026|91|0001|4587|875.00|0.00|875.00|||||0.00|USD|3.500||GOOGLE IRELAND "
                 "LIMITED||IE6388047V|||||0.00|0.00|0.00||0.00|||||||"});
    const std::string rvie = records(
        {"20601234565|EMPRESA DEMO, S.A.C.|202602||03/02/2026||01|F001|00000101||6|20100070970|COMERCIAL DEL SUR, "
         "S.A.|0.00|2000.00|0.00|360.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|2360.00|PEN|||||||",
         "20601234565|EMPRESA DEMO, S.A.C.|202602||17/02/2026||01|F001|00000103||6|20100070970|COMERCIAL DEL SUR, "
         "S.A.|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|PEN|||||||"});
    // Five check inputs, each packed with checkInput. The January ledger text goes into two files,
    // the December set opens with a file that has no bytes, and the last set uses names without
    // the prefix.
    return {
        checkInput({{le + "20260100010100001111.txt",
                     records({"20260100|00050001|A1|1011|||PEN|00||1|01/01/2026||01/01/2026|ASIENTO DE "
                              "APERTURA||1050.00|0.00||1|",
                              "20260100|01030002|M3|1011|||PEN|00||2|20/01/2026||20/01/2026|-||0.00|50.00||1|"})},
                    {le + "20260100010200001111.txt",
                     records({"20260100|00050001|A2|02|193-1234567-0-12|01/01/2026|999|ASIENTO DE "
                              "APERTURA|-|-|-|00050001|5250.00|0.00|1|",
                              "20260100|01020001|M1|02|193-7654321-1-13|12/01/2026|999|VENTA EN DOLARES "
                              "CLIENTE-ABC|-|-|-|01020001|337.40|0.00|1|"})},
                    {le + "20260100050100001111.txt", january},
                    {le + "20260100050300001111.txt", januaryChart},
                    {le + "20260100060100001111.txt", january}}),
        checkInput({{le + "20261200010100001011.txt", ""},
                    {le + "20261200010200001111.txt",
                     records({"20261200|12010005|M2|02|193-1234567-0-12|15/12/2026|999|COMPRA "
                              "DICIEMBRE|-|-|-|12010005|0.00|200.00|1|"})},
                    {le + "20261200050200001111.txt", december},
                    {le + "20261200050400001111.txt", records({"20261201|5911|Cargas|01||||1|"})},
                    {le + "20261200060100001111.txt", december}}),
        checkInput({{le + "20260200080100001111.txt", ple81},
                    {le + "20260200080200001111.txt", ple82},
                    {le + "20260200140100001111.txt", ple141}}),
        checkInput({{le + "20260200140400021112.txt", rvie},
                    {le + "20260200080400021112.txt", rce},
                    {le + "20260200080500001112.txt", rceForeign}}),
        checkInput(
            {{"C20601234565202603.txt", records({"01|01|05/03/2026|F001|00000456|02|6|20509876542|DISTRIBUIDORA ANDINA "
                                                 "S.A.C.|||||1|||1000.00||180.00||0||||||||||"})},
             {"20601234565.tc", records({"02/03/2026|3.751|3.756|"})},
             {"Costos.txt", records({"1|6|20601234565|2026|01|1|45678912|11500|QUISPE|MAMANI|ROSA|ELENA||"})}}),
    };
}

}  // namespace

// Returns the starting corpus for the harness named. An unknown name gives an empty list.
std::vector<std::string> seeds(const std::string& harness) {
    using store::FieldDef;
    using store::Type;
    // Five tables mixing field types, widths and decimals, including one with no records.
    if (harness == "table") {
        return {
            tableBytes({{"CUENTA", Type::Char, 10, 0}, {"IMPORTE", Type::Num, 12, 2}, {"FECHA", Type::Date, 8, 0},
                        {"OK", Type::Logic, 1, 0}},
                       3, true),
            tableBytes({{"TEXTO", Type::Char, 300, 0}}, 2, true),
            tableBytes({{"A", Type::Num, 20, 18}, {"B", Type::Num, 1, 0}, {"C", Type::Num, 5, 3}}, 2, true),
            tableBytes({{"VACIA", Type::Char, 1, 0}}, 0, false),
            tableBytes({{"TC", Type::Num, 10, 5}, {"D", Type::Date, 8, 0}}, 4, false),
        };
    }
    // The index harness starts from the index files built from the sample table.
    if (harness == "index") return soundIndexes();
    if (harness == "check") return checkSeeds();
    if (harness == "proposal") {
        // A header row with pipe separators and accented letters written as two-byte sequences.
        const std::string rvie =
            "Ruc|Raz\xC3\xB3n Social|Periodo|CAR SUNAT|Fecha de emisi\xC3\xB3n|Fecha Vcto/Pago|Tipo CP/Doc.|Serie del "
            "CDP|Nro CP o Doc. Nro Inicial (Rango)|Nro Final (Rango)|Tipo Doc Identidad|Nro Doc "
            "Identidad|Apellidos Nombres/ Raz\xC3\xB3n Social|Valor Facturado Exportaci\xC3\xB3n|BI Gravada|Dscto "
            "BI|IGV / IPM|Dscto IGV / IPM|Mto Exonerado|Mto Inafecto|ISC|BI Grav IVAP|IVAP|ICBPER|Otros "
            "Tributos|Total CP|Moneda|Tipo Cambio\r\n";
        // The comma form is the same header with every pipe replaced, for the seeds that use comma
        // separators.
        std::string comma = rvie;
        for (char& c : comma)
            if (c == '|') c = ',';
        // The last two seeds cover an unquoted comma inside a name followed by an unclosed quote,
        // and a short header with a row of missing and non-numeric cells.
        return {
            rvie + "20601234565|EMPRESA|202602||03/02/2026||01|F001|00000101||6|20100070970|CLIENTE|0.00|2000.00|0.00|"
                   "360.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|2360.00|USD|3.400\r\n",
            comma + "20601234565,EMPRESA, S.A.C.,202602,,03/02/2026,,01,F001,101,,6,20100070970,\"SUR, S.A.\",0,"
                    "2000,0,360,0,0,0,0,0,0,0,0,2360,PEN,\r\n",
            comma + "20601234565,EMPRESA, S.A.C.,202602,,03/02/2026,,01,F001,101,,6,20100070970,SUR, S.A.,0,"
                    "2000,0,360,0,0,0,0,0,0,0,0,2360,PEN,\r\n\"a,b\n",
            "Ruc,BI Gravado DG,Tipo CP/Doc.,Serie del CDP,Nro CP o Doc. Nro Inicial (Rango),Nro Doc Identidad,Total "
            "CP\n1,10,01,F1,0001,2,11.80\n1,x,1,F1,2\n",
        };
    }
    // Pairs each sound index with one of three scripts in turn, then adds two patch-form inputs
    // per index. The list ends up three times as long as the list of sound indexes.
    if (harness == "edit") {
        std::vector<std::string> out;
        const std::string scripts[] = {
            std::string("\x00\x08\x10\x18\x20\x28\x30\x38", 8),          // one of each operation
            std::string("\x03\x0b\x13\x1b\x23\x2b\x33\x3b\x43\x4b", 10),  // appends
            std::string("\x01\x09\x11\x19\x21\x29\x31\x39\x41\x49", 10),  // deletions and keys that move
        };
        std::size_t i = 0;
        // soundIndexes rebuilds the table and every index file in scratch on this call.
        const std::vector<std::string> sound = soundIndexes();
        for (const std::string& ix : sound) out.push_back(editInput(scripts[i++ % 3], ix));
        // the patch form: each sound index untouched, and with its first page's key
        // count spoiled
        for (std::size_t k = 0; k < sound.size(); ++k) {
            // An empty patch list keeps the chosen index exactly as built.
            out.push_back(patchInput(scripts[k % 3], static_cast<std::uint8_t>(k), ""));
            // A single triple: offset 0x0400 gets the byte zero.
            out.push_back(patchInput(scripts[k % 3], static_cast<std::uint8_t>(k), std::string("\x00\x04\x00", 3)));
        }
        return out;
    }
    // Key and condition expressions over the sample table's fields, including a mismatched
    // subtraction and a reference through another alias.
    if (harness == "expr") {
        return {
            "cuenta",
            "cuenta+dtos(fecha)",
            "upper(nombre)",
            "str(importe,17,2)+padl(alltrim(cuenta),12)",
            "dtos(fecha)+cuenta",
            "activo .and. importe > 0 .or. !empty(cuenta)",
            "iif(importe < 0, -importe, importe) * 1.18 / 3",
            "substr(nombre, 2, 5) $ 'Peña Núñez' .and. left(cuenta,2) = '10'",
            "fecha + 30 - ctod('01/01/12') > 0",
            "year(fecha) * 100 + month(fecha) + day(date())",
            "replicate('-', 20) + space(5) + padr(trim(nombre), 30)",
            "round(val(cuenta) % 7, 2) >= int(importe)",
            "plan->cuenta == cuenta .or. deleted() .or. recno() > 3",
            "lower(rtrim(ltrim(nombre))) <> 'x' .and. len(nombre) # 3",
            "dtoc(fecha) + str(abs(importe)) + str(tc)",
            "cuenta - nombre",
            "((((importe))))",
            "right(cuenta, 3) < 'z' .and. .not. activo .or. .t. = .f.",
        };
    }
    // Formulas over cell codes, with precedence, unary minus, division by zero, a doubled
    // operator, an unclosed parenthesis and over-long codes.
    if (harness == "formula") {
        return {
            "CA199/CP199",
            "(CA199+CA101+CA102)/CP199",
            "CRA01*100",
            "CF999-CF102",
            "CA199/CF102",
            "-2^2+2^-1-(3*-2)",
            "1.5*.25/0",
            " CA199 / cp199 ",
            "CO101+AI201-AO102",
            "CA199//2",
            "(1+2",
            "CA19999",
            // the cash flow statement's account references
            "C10-A10",
            "C1041010001*2+A104101",
            "C10410100011",
        };
    }
    // Report templates using LF and CRLF line ends, named and custom page sizes, and values at the
    // ends of their ranges.
    if (harness == "template") {
        return {
            // every statement, groups, sums, carried totals, pictures
            "# plan\n"
            "report \"PLAN DE CUENTAS\"\n"
            "page A4 portrait margins 10mm\n"
            "font \"DejaVu Sans\" 8\n"
            "band title\n"
            "  text \"{var.VAR30}\" at 0 width 100 bold\n"
            "  text \"{var.TITULO1}\" at 0 width 100 bold line 1\n"
            "band pageheader\n"
            "  text \"Cuenta\" at 0 width 15 bold\n"
            "  text \"P\xc3\xa1gina {page} de {pages}\" at 80 width 20 align right\n"
            "  sum data.IMPORTE at 60 width 20 align right carried line 1\n"
            "band groupheader on \"LEFT(CUENTA,2)\"\n"
            "  text \"Grupo {data.CUENTA}\" at 0 width 50 bold\n"
            "band detail\n"
            "  field data.CUENTA at 0 width 15\n"
            "  field data.NOMBRE at 15 width 45\n"
            "  field data.IMPORTE at 60 width 20 align right picture \"@Z 999,999,999.99\"\n"
            "  field data.FECHA at 80 width 10 align center\n"
            "  field data.ACTIVO at 90 width 5\n"
            "band groupfooter on \"left(cuenta,2)\"\n"
            "  sum data.IMPORTE at 60 width 20 align right picture \"@Z 9999,999,999.99\"\n"
            "band pagefooter\n"
            "  sum data.IMPORTE at 60 width 20 align right carried\n"
            "band summary\n"
            "  text \"Total\" at 0 width 15 bold\n"
            "  sum data.TC at 60 width 20 align right\n",
            // two nested groups, a custom page turned, CRLF line ends
            "page 100x60mm landscape margins 5\r\n"
            "font \"DejaVu Sans\" 12\r\n"
            "band groupheader on \"CUENTA\"\r\n"
            "  field data.CUENTA at 0 width 50\r\n"
            "band groupheader on \"DTOS(FECHA)\"\r\n"
            "  field data.FECHA at 50 width 50 line 2\r\n"
            "band detail\r\n"
            "  text \"{{literal}} {data.NOMBRE}\" at 0 width 100\r\n"
            "band groupfooter on \"CUENTA\"\r\n"
            "  sum data.IMPORTE at 50 width 50 picture \"999.99\"\r\n",
            // the named sizes and the extremes of each range
            "page legal landscape margins 8mm\nfont \"DejaVu Sans\" 1\nband detail\n"
            "  field data.NOMBRE at 0 width 0.5 line 50\n  field data.TC at 99.5 width 0.5\n",
            "page 10x10mm margins 0\nfont \"DejaVu Sans\" 100\nband pageheader\n  text \"x\" at 0 width 100\n"
            "band detail\n  field data.IMPORTE at 0 width 100 line 3\nband pagefooter\n  text \"{page}\" at 0 width "
            "100\n",
            "page A5\npage letter portrait\npage A3 landscape\nband summary\n  text \"fin\" at 0 width 100\n",
        };
    }
    // Two UBL documents assembled from shared pieces. Every namespace comes from
    // vouchers::ubl::space.
    if (harness == "ubl") {
        // An invoice with every part the reader takes, and a credit note with its reference.
        using vouchers::ubl::space;
        // The string ends with the '>' that closes the root start tag, so it must be appended
        // right after the root's default namespace attribute.
        const std::string ns = " xmlns:cac=\"" + space("CommonAggregateComponents") + "\" xmlns:cbc=\"" +
                               space("CommonBasicComponents") + "\">";
        const std::string parties =
            "<cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"6\">20509876542"
            "</cbc:ID></cac:PartyIdentification><cac:PartyLegalEntity><cbc:RegistrationName>PROVEEDOR"
            "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>"
            "<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"6\">20100070970"
            "</cbc:ID></cac:PartyIdentification><cac:PartyLegalEntity><cbc:RegistrationName>CLIENTE"
            "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>";
        // Two tax subtotals, each with its own scheme ID, shared by both documents.
        const std::string taxes =
            "<cac:TaxTotal><cbc:TaxAmount>18.00</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount>100.00"
            "</cbc:TaxableAmount><cbc:TaxAmount>18.00</cbc:TaxAmount><cac:TaxCategory><cac:TaxScheme><cbc:ID>1000"
            "</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal><cac:TaxSubtotal><cbc:TaxableAmount>5"
            "</cbc:TaxableAmount><cbc:TaxAmount>0</cbc:TaxAmount><cac:TaxCategory><cac:TaxScheme><cbc:ID>9997"
            "</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>";
        return {
            "<?xml version=\"1.0\"?><Invoice xmlns=\"" + space("Invoice") + "\"" +
                ns + "<cbc:ID>F001-1</cbc:ID><cbc:IssueDate>2026-01-15</cbc:IssueDate><cbc:DueDate>2026-02-15"
                "</cbc:DueDate><cbc:InvoiceTypeCode>01</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>PEN"
                "</cbc:DocumentCurrencyCode>" + parties +
                "<cac:PaymentMeans><cbc:ID>Detraccion</cbc:ID><cac:PayeeFinancialAccount><cbc:ID>00-1"
                "</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans><cac:PaymentTerms><cbc:ID>Detraccion"
                "</cbc:ID><cbc:PaymentMeansID>037</cbc:PaymentMeansID><cbc:PaymentPercent>12.00</cbc:PaymentPercent>"
                "<cbc:Amount>14.00</cbc:Amount></cac:PaymentTerms><cac:AllowanceCharge><cbc:ChargeIndicator>false"
                "</cbc:ChargeIndicator><cbc:AllowanceChargeReasonCode>62</cbc:AllowanceChargeReasonCode>"
                "<cbc:Amount>3.69</cbc:Amount></cac:AllowanceCharge>" + taxes +
                "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount>105.00</cbc:LineExtensionAmount>"
                "<cbc:PayableAmount>123.00</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>",
            "<CreditNote xmlns=\"" + space("CreditNote") + "\"" + ns +
                "<cbc:ID>FC01-9</cbc:ID><cbc:IssueDate>2026-01-20</cbc:IssueDate><cbc:DocumentCurrencyCode>USD"
                "</cbc:DocumentCurrencyCode><cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>F001-1"
                "</cbc:ID><cbc:DocumentTypeCode>01</cbc:DocumentTypeCode></cac:InvoiceDocumentReference>"
                "</cac:BillingReference>" + parties + taxes +
                "<cac:LegalMonetaryTotal><cbc:PayableAmount>123.00</cbc:PayableAmount></cac:LegalMonetaryTotal>"
                "</CreditNote>",
        };
    }
    // Unknown harness names fall through to an empty corpus.
    return {};
}

}  // namespace fuzzing
