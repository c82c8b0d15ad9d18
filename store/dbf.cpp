#include "store/dbf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cstring>
#include <ctime>
#include <thread>

#include "store/error.h"
#include "store/fileio.h"
#include "store/lock.h"

namespace store {
using namespace fileio;
namespace {

constexpr std::size_t kReadAheadBytes = 64 * 1024;
constexpr auto kSharedCacheLife = std::chrono::milliseconds(100);
// Language-driver mark of header byte 29 for the Windows-1252 code page, in which
// the tables hold their texts.
constexpr unsigned char kWindows1252 = 0x03;
// Widest number field and most decimals a table may declare (what the decimal
// arithmetic carries exactly).
constexpr int kMaxNumWidth = 20;


void stampToday(unsigned char* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = static_cast<unsigned char>(tm.tm_year % 256);  // years since 1900
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}



std::string validName(const FieldDef& f) {
    if (f.name.empty() || f.name.size() > 10) return "el nombre debe tener de 1 a 10 caracteres";
    for (char c : f.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return "el nombre solo admite letras, dígitos y _";
    switch (f.type) {
        case Type::Char:
            if (f.length < 1 || f.length > 65535) return "ancho de texto fuera de rango";
            break;
        case Type::Num:
            if (f.length < 1 || f.length > kMaxNumWidth) return "ancho numérico fuera de rango (1 a 20)";
            if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2)) return "decimales fuera de rango";
            break;
        case Type::Date:
            if (f.length != 8) return "una fecha ocupa 8 caracteres";
            break;
        case Type::Logic:
            if (f.length != 1) return "un lógico ocupa 1 carácter";
            break;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- field codec

namespace fieldcodec {

std::string_view readText(const FieldInfo& f, const char* record) { return {record + f.offset, f.length}; }

Decimal readNum(const FieldInfo& f, const char* record) {
    // The usual field text ("   -1234.50") is read directly; anything unusual goes
    // through the general parser.
    const char* p = record + f.offset;
    const char* end = p + f.length;
    if (f.length <= 18) {
        while (p < end && *p == ' ') ++p;
        bool neg = p < end && *p == '-';
        if (neg) ++p;
        std::int64_t units = 0;
        int scale = 0;
        bool point = false, digits = false, plain = true;
        for (; p < end; ++p) {
            char c = *p;
            if (c >= '0' && c <= '9') {
                units = units * 10 + (c - '0');
                scale += point;
                digits = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
                break;
            }
        }
        if (plain) {
            if (!digits) return Decimal();
            Decimal d = Decimal::fromUnits(neg ? -units : units, scale);
            return scale > f.decimals ? d.rounded(f.decimals) : d;
        }
    }
    // A value another program could not store ("*****") reads as zero, as in other xBase engines.
    return Decimal::parse(readText(f, record)).value_or(Decimal()).rounded(f.decimals);
}

Date readDate(const FieldInfo& f, const char* record) {
    return Date::fromDtos(readText(f, record)).value_or(Date());
}

bool readLogic(const FieldInfo& f, const char* record) {
    char c = record[f.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

Value read(const FieldInfo& f, const char* record) {
    switch (f.type) {
        case Type::Char: return Value(readText(f, record));
        case Type::Num: return Value(readNum(f, record));
        case Type::Date: return Value(readDate(f, record));
        case Type::Logic: return Value(readLogic(f, record));
    }
    return {};
}

std::string formatNum(const Decimal& n, int width, int decimals) {
    std::string s = n.toFixed(decimals);
    if (static_cast<int>(s.size()) > width) return {};
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

void writeText(const FieldInfo& f, char* record, std::string_view text) {
    char* p = record + f.offset;
    std::size_t n = text.size() < f.length ? text.size() : f.length;
    std::memcpy(p, text.data(), n);
    std::memset(p + n, ' ', f.length - n);
}

void writeNum(const FieldInfo& f, char* record, const Decimal& n, const std::string& where) {
    const std::string s = n.toFixed(f.decimals);
    if (s.size() > f.length)
        throw StoreError(ErrorKind::Overflow, "El número " + n.toString() + " no cabe en el campo " + f.name + " (" +
                                                  std::to_string(f.length) + "," + std::to_string(f.decimals) +
                                                  ") de " + where);
    char* p = record + f.offset;
    std::memset(p, ' ', f.length - s.size());
    std::memcpy(p + (f.length - s.size()), s.data(), s.size());
}

void write(const FieldInfo& f, char* record, const Value& v, const std::string& where) {
    if (v.type() != f.type)
        throw StoreError(ErrorKind::Type, std::string("El campo ") + f.name + " de " + where + " es de tipo " +
                                              typeName(f.type) + " y recibió un valor de tipo " + typeName(v.type()));
    switch (f.type) {
        case Type::Char: writeText(f, record, v.text()); break;
        case Type::Num: writeNum(f, record, v.num(), where); break;
        case Type::Date: v.date().dtosInto(record + f.offset); break;
        case Type::Logic: record[f.offset] = v.logic() ? 'T' : 'F'; break;
    }
}

}  // namespace fieldcodec

// ---------------------------------------------------------------- table file

void DbfFile::create(const std::string& path, const std::vector<FieldDef>& fields) {
    if (fields.empty() || fields.size() > 1024)
        throw StoreError(ErrorKind::Usage, "Una tabla necesita de 1 a 1024 campos: " + path);
    std::vector<unsigned char> h(32 + 32 * fields.size() + 2, 0);
    std::uint32_t recLen = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        std::string why = validName(f);
        for (std::size_t j = 0; j < i && why.empty(); ++j)
            if (upper(fields[j].name) == upper(f.name)) why = "nombre repetido";
        if (!why.empty())
            throw StoreError(ErrorKind::Usage, "Campo " + f.name + " inválido para " + path + ": " + why);
        unsigned char* d = &h[32 + 32 * i];
        std::string name = upper(f.name);
        std::memcpy(d, name.data(), name.size());
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.length & 0xFF);
        d[17] = static_cast<unsigned char>(f.type == Type::Char ? f.length >> 8 : f.decimals);
        recLen += static_cast<std::uint32_t>(f.length);
    }
    if (recLen > 65535) throw StoreError(ErrorKind::Usage, "Registro demasiado largo para " + path);
    h[0] = 0x03;
    stampToday(&h[1]);
    h[29] = kWindows1252;  // the language driver: readers decode the texts without being told
    put32(&h[4], 0);
    put16(&h[8], static_cast<std::uint32_t>(32 + 32 * fields.size() + 1));
    put16(&h[10], recLen);
    h[32 + 32 * fields.size()] = 0x0D;
    h[32 + 32 * fields.size() + 1] = 0x1A;

    // Refuse to replace a table that another opener is using.
    int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (probe >= 0) {
        bool free = lock::tryLock(probe, lock::kShareByte, 1, lock::Kind::Write);
        ::close(probe);
        if (!free) throw StoreError(ErrorKind::Exclusive, "La tabla " + path + " está en uso y no se puede recrear");
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw StoreError(ErrorKind::Io, "No se pudo crear " + path + ": " + reason(errno));
    bool ok = writeAll(fd, h.data(), h.size(), 0);
    int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        throw StoreError(ErrorKind::Io, "No se pudo escribir " + path + ": " + reason(err));
    }
}

DbfFile::DbfFile(const std::string& path, OpenMode mode, bool companion) : path_(path), mode_(mode) {
    int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    fd_ = ::open(path.c_str(), flags);
    if (fd_ < 0) {
        int err = errno;
        if (err == ENOENT) throw StoreError(ErrorKind::NotFound, "No existe la tabla " + path);
        throw StoreError(ErrorKind::Io, "No se pudo abrir " + path + ": " + reason(err));
    }
    bool granted = companion || lock::tryLock(fd_, lock::kShareByte, 1,
                                              mode == OpenMode::Exclusive ? lock::Kind::Write : lock::Kind::Read);
    if (!granted) {
        ::close(fd_);
        fd_ = -1;
        throw StoreError(ErrorKind::Exclusive,
                         mode == OpenMode::Exclusive ? "La tabla " + path + " está abierta en otra estación"
                                                     : "La tabla " + path + " está abierta en forma exclusiva en otra estación");
    }
    try {
        readHeader(true);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

DbfFile::~DbfFile() {
    unmap();
    if (fd_ >= 0) {
        if (modified_ && mode_ != OpenMode::ReadOnly) touchDate();
        ::close(fd_);  // closing releases every lock held through this file
    }
}

void DbfFile::ioError(const char* what) const {
    int err = errno;
    throw StoreError(ErrorKind::Io, std::string(what) + " " + path_ + ": " + reason(err));
}

void DbfFile::damaged(const std::string& what) const {
    throw StoreError(ErrorKind::Damaged, "La tabla " + path_ + " está dañada: " + what);
}

// Every length, count and descriptor of the header is checked here, once, against
// the limits of the format and the size of the file: the rest of the store relies
// on them (field offsets inside the record, number widths and decimals that the
// decimal arithmetic carries, records that the file holds).
void DbfFile::readHeader(bool full) {
    unsigned char h[32];
    ssize_t n = readAll(fd_, h, 32, 0);
    if (n < 0) ioError("No se pudo leer");
    if (n < 32) damaged("cabecera incompleta");
    if (!full) {
        std::uint32_t count = get32(h + 4);
        // Appends write the record before the count, so a sound file always holds
        // the records its header counts.
        if (count > count_) {
            struct stat st;
            if (::fstat(fd_, &st) != 0) ioError("No se pudo examinar");
            if (headerLength_ + static_cast<std::uint64_t>(count) * recordLength_ > static_cast<std::uint64_t>(st.st_size))
                damaged("la cabecera indica " + std::to_string(count) + " registros pero el archivo contiene " +
                        std::to_string((static_cast<std::uint64_t>(st.st_size) - std::min<std::uint64_t>(st.st_size, headerLength_)) / recordLength_));
        }
        count_ = count;
        return;
    }
    if (h[0] != 0x03 && h[0] != 0x83)
        throw StoreError(ErrorKind::Damaged, "El archivo " + path_ + " no es una tabla dBASE III (versión " +
                                                 std::to_string(h[0]) + ")");
    count_ = get32(h + 4);
    headerLength_ = get16(h + 8);
    recordLength_ = get16(h + 10);
    if (headerLength_ < 33 + 32 || recordLength_ < 2) damaged("longitudes de cabecera inválidas");
    std::vector<unsigned char> desc(headerLength_);
    ssize_t got = readAll(fd_, desc.data(), headerLength_, 0);
    if (got < 0) ioError("No se pudo leer");
    if (got != static_cast<ssize_t>(headerLength_)) damaged("cabecera truncada");
    fields_.clear();
    std::uint32_t offset = 1;
    std::size_t pos = 32;
    for (; pos + 32 <= headerLength_ && desc[pos] != 0x0D; pos += 32) {
        const unsigned char* d = &desc[pos];
        FieldInfo f;
        std::size_t len = 0;
        while (len < 11 && d[len] != 0) ++len;
        f.name = upper(std::string_view(reinterpret_cast<const char*>(d), len));
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        char t = static_cast<char>(d[11]);
        if (t == 'F') t = 'N';
        if (t == 'M') t = 'C';  // memo block numbers are shown as text; no memo file is read
        if (t != 'C' && t != 'N' && t != 'D' && t != 'L')
            throw StoreError(ErrorKind::Damaged, "La tabla " + path_ + " tiene un campo " + f.name +
                                                     " de tipo no admitido '" + std::string(1, t) + "'");
        f.type = static_cast<Type>(t);
        f.length = d[16];
        f.decimals = d[17];
        if (f.type == Type::Char) {
            f.length = static_cast<std::uint16_t>(d[16] | (d[17] << 8));
            f.decimals = 0;
        }
        if (f.name.empty() || f.length == 0) damaged("descriptor de campo inválido");
        std::string why;
        switch (f.type) {
            case Type::Num:
                if (f.length > kMaxNumWidth) why = "ancho " + std::to_string(f.length);
                else if (f.decimals > 0 && f.decimals >= f.length) why = std::to_string(f.decimals) + " decimales";
                break;
            case Type::Date:
                if (f.length != 8) why = "ancho de fecha " + std::to_string(f.length);
                break;
            case Type::Logic:
                if (f.length != 1) why = "ancho de lógico " + std::to_string(f.length);
                break;
            case Type::Char: break;
        }
        if (!why.empty()) damaged("el campo " + f.name + " declara un " + why + " imposible");
        if (offset + f.length > recordLength_) damaged("los campos no caben en el largo de registro");
        f.offset = static_cast<std::uint16_t>(offset);
        offset += f.length;
        fields_.push_back(f);
    }
    if (fields_.empty() || pos >= headerLength_ || desc[pos] != 0x0D) damaged("falta el fin de la lista de campos");
    byName_.clear();
    for (std::size_t i = 0; i < fields_.size(); ++i) byName_.emplace(fields_[i].name, static_cast<int>(i));
    if (offset != recordLength_)
        damaged("la longitud de registro (" + std::to_string(recordLength_) + ") no coincide con sus campos (" +
                std::to_string(offset) + ")");
    struct stat st;
    if (::fstat(fd_, &st) != 0) ioError("No se pudo examinar");
    std::uint64_t need = headerLength_ + static_cast<std::uint64_t>(count_) * recordLength_;
    if (static_cast<std::uint64_t>(st.st_size) < need)
        damaged("la cabecera indica " + std::to_string(count_) + " registros pero el archivo contiene " +
                std::to_string((static_cast<std::uint64_t>(st.st_size) - std::min<std::uint64_t>(st.st_size, headerLength_)) / recordLength_));
    blank_.assign(recordLength_, ' ');
}

int DbfFile::fieldIndex(std::string_view name) const {
    char up[16];
    if (name.size() > sizeof up) return -1;  // longer than any field name
    for (std::size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        up[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    auto it = byName_.find(std::string_view(up, name.size()));
    return it == byName_.end() ? -1 : it->second;
}

std::uint32_t DbfFile::recordCount(bool refresh) {
    if (refresh && shared()) {
        std::uint32_t old = count_;
        readHeader(false);
        if (count_ < old) cacheCount_ = 0;
    }
    return count_;
}

void DbfFile::read(std::uint32_t recno, char* buf, bool fresh) {
    // Others may change a shared table at any moment: what was read ahead serves only
    // for a short while.
    if (shared() && cacheCount_ > 0 && std::chrono::steady_clock::now() - cacheTime_ > kSharedCacheLife)
        cacheCount_ = 0;
    if (!fresh && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
        std::memcpy(buf, cache_.data() + static_cast<std::size_t>(recno - cacheFirst_) * recordLength_, recordLength_);
        return;
    }
    bool sequential = !fresh && cacheCount_ > 0 && recno == cacheFirst_ + cacheCount_;
    std::uint32_t want = 1;
    if (sequential) {
        std::uint32_t per = static_cast<std::uint32_t>(kReadAheadBytes / recordLength_);
        if (per < 1) per = 1;
        std::uint32_t left = count_ >= recno ? count_ - recno + 1 : 1;
        want = per < left ? per : left;
    }
    cache_.resize(static_cast<std::size_t>(want) * recordLength_);
    off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_;
    ssize_t n = readAll(fd_, cache_.data(), cache_.size(), at);
    if (n < 0) ioError("No se pudo leer");
    std::uint32_t got = static_cast<std::uint32_t>(n / recordLength_);
    if (got == 0) {
        cacheCount_ = 0;
        damaged("falta el registro " + std::to_string(recno));
    }
    cacheFirst_ = recno;
    cacheCount_ = got;
    cacheTime_ = std::chrono::steady_clock::now();
    std::memcpy(buf, cache_.data(), recordLength_);
}

void DbfFile::unmap() {
    if (map_) ::munmap(const_cast<char*>(map_), mapLength_);
    map_ = nullptr;
    mapLength_ = 0;
}

const char* DbfFile::peek(std::uint32_t recno, bool regrow) {
    if (recno == 0 || mapFailed_ || intercepting()) return nullptr;
    std::size_t end = headerLength_ + static_cast<std::size_t>(recno) * recordLength_;
    if (end > mapLength_) {
        if (!regrow && mapLength_ != 0 && end - mapLength_ < kRemapSlack) return nullptr;
        // the file grew (our appends or another workstation's): map it again
        struct stat st;
        if (::fstat(fd_, &st) != 0 || static_cast<std::size_t>(st.st_size) < end) return nullptr;
        unmap();
        void* m = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
        if (m == MAP_FAILED) {
            mapFailed_ = true;
            return nullptr;
        }
        map_ = static_cast<const char*>(m);
        mapLength_ = static_cast<std::size_t>(st.st_size);
    }
    return map_ + headerLength_ + static_cast<std::size_t>(recno - 1) * recordLength_;
}

void DbfFile::write(std::uint32_t recno, const char* buf) { write(recno, buf, nullptr); }

void DbfFile::write(std::uint32_t recno, const char* buf, const char* before) {
    off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_;
    if (!writeAll(fd_, buf, recordLength_, at)) {
        // Part of the record may have reached the disk: put back what it held.
        int err = errno;
        if (before) writeAll(fd_, before, recordLength_, at);
        errno = err;
        ioError("No se pudo grabar en");
    }
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        std::memcpy(cache_.data() + static_cast<std::size_t>(recno - cacheFirst_) * recordLength_, buf, recordLength_);
    modified_ = true;
}

void DbfFile::writeCount(std::uint32_t n) {
    unsigned char h[7];
    stampToday(h);
    put32(h + 3, n);
    if (!writeAll(fd_, h, 7, 1)) ioError("No se pudo grabar la cabecera de");
}

std::uint32_t DbfFile::append(const char* buf) { return append(buf, false); }

std::uint32_t DbfFile::append(const char* buf, bool lockNew) {
    bool locked = false;
    if (shared()) {
        // The header lock is held only for the moment of an append; wait briefly for it.
        for (int attempt = 0; attempt < 50 && !locked; ++attempt) {
            locked = lock::tryLock(fd_, lock::kBase, 1, lock::Kind::Write);
            if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!locked) return 0;
        try {
            readHeader(false);
        } catch (...) {
            lock::unlock(fd_, lock::kBase, 1);
            throw;
        }
    }
    std::uint32_t recno = count_ + 1;
    // The new record's lock is taken before anything is written: when another
    // workstation holds it (its file lock covers every record), nothing is appended.
    if (lockNew && !lockRecord(recno)) {
        if (locked) lock::unlock(fd_, lock::kBase, 1);
        return 0;
    }
    std::vector<char> out(recordLength_ + 1);
    std::memcpy(out.data(), buf, recordLength_);
    out[recordLength_] = 0x1A;
    off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(count_) * recordLength_;
    bool ok = writeAll(fd_, out.data(), out.size(), at);
    if (ok) {
        try {
            writeCount(recno);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        int err = errno;
        dropAppended(at);
        if (lockNew) unlockRecord(recno);
        if (locked) lock::unlock(fd_, lock::kBase, 1);
        errno = err;
        ioError("No se pudo agregar un registro a");
    }
    count_ = recno;
    modified_ = true;
    if (locked) lock::unlock(fd_, lock::kBase, 1);
    return recno;
}

// After a failed append: leaves the file as it was, the partial records dropped and the end
// marker and the count back. Best effort: the caller reports the first failure.
void DbfFile::dropAppended(off_t at) {
    if (truncateTo(fd_, at)) {
        const char eof = 0x1A;
        writeAll(fd_, &eof, 1, at);
    }
    unsigned char c[4];
    put32(c, count_);
    writeAll(fd_, c, 4, 4);
}

std::uint32_t DbfFile::appendMany(const char* records, std::uint32_t n) {
    if (n == 0) return count_ + 1;
    if (shared()) {
        std::uint32_t first = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t r = append(records + static_cast<std::size_t>(i) * recordLength_, false);
            if (r == 0) return 0;
            if (i == 0) first = r;
        }
        return first;
    }
    const std::size_t bytes = static_cast<std::size_t>(n) * recordLength_;
    const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(count_) * recordLength_;
    const char eof = 0x1A;
    bool ok = writeAll(fd_, records, bytes, at) && writeAll(fd_, &eof, 1, at + static_cast<off_t>(bytes));
    if (ok) {
        try {
            writeCount(count_ + n);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        int err = errno;
        dropAppended(at);
        errno = err;
        ioError("No se pudo agregar un registro a");
    }
    const std::uint32_t first = count_ + 1;
    count_ += n;
    modified_ = true;
    return first;
}

void DbfFile::truncate(std::uint32_t n) {
    unmap();  // what lay past the new end must not be read through the map
    off_t end = static_cast<off_t>(headerLength_) + static_cast<off_t>(n) * recordLength_;
    char eof = 0x1A;
    if (!writeAll(fd_, &eof, 1, end) || !truncateTo(fd_, end + 1)) ioError("No se pudo recortar");
    writeCount(n);
    count_ = n;
    cacheCount_ = 0;
    modified_ = true;
}

void DbfFile::touchDate() {
    unsigned char d[3];
    stampToday(d);
    writeAll(fd_, d, 3, 1);
}

void DbfFile::sync() {
    if (modified_) touchDate();
    if (!syncData(fd_)) ioError("No se pudo asegurar en disco");
}

std::uint32_t DbfFile::blockRecords() const {
    constexpr std::size_t kBlockBytes = 256 * 1024;
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / recordLength_));
}

std::uint32_t DbfFile::readBlock(std::uint32_t first, std::uint32_t count, char* buf) {
    off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(first - 1) * recordLength_;
    ssize_t n = readAll(fd_, buf, static_cast<std::size_t>(count) * recordLength_, at);
    if (n < 0) ioError("No se pudo leer");
    std::uint32_t got = static_cast<std::uint32_t>(n / recordLength_);
    if (got == 0) damaged("falta el registro " + std::to_string(first));
    return got;
}

void DbfFile::keepOnly(const std::vector<std::uint32_t>& keep) {
    std::size_t i = 0;
    replaceWith([&](int out, off_t& at) {
        // Runs of consecutive records are read and written a block at a time.
        std::vector<char> block(static_cast<std::size_t>(blockRecords()) * recordLength_);
        while (i < keep.size()) {
            std::size_t j = i + 1;
            while (j < keep.size() && j - i < blockRecords() && keep[j] == keep[j - 1] + 1) ++j;
            std::uint32_t count = static_cast<std::uint32_t>(j - i), done = 0;
            while (done < count)
                done += readBlock(keep[i] + done, count - done, block.data() + std::size_t(done) * recordLength_);
            const std::size_t bytes = std::size_t(count) * recordLength_;
            if (!writeAll(out, block.data(), bytes, at)) return false;
            at += static_cast<off_t>(bytes);
            i = j;
        }
        return true;
    });
    count_ = static_cast<std::uint32_t>(keep.size());
}

void DbfFile::rewrite(const std::function<bool(char* record, std::uint32_t recno)>& keep) {
    std::uint32_t kept = 0;
    const std::uint32_t n = count_;
    replaceWith([&](int out, off_t& at) {
        const std::uint32_t per = blockRecords();
        std::vector<char> in(static_cast<std::size_t>(per) * recordLength_), block;
        block.reserve(in.size());
        for (std::uint32_t r = 1; r <= n;) {
            const std::uint32_t got = readBlock(r, std::min(per, n - r + 1), in.data());
            block.clear();
            for (std::uint32_t k = 0; k < got; ++k) {
                char* rec = in.data() + std::size_t(k) * recordLength_;
                if (!keep(rec, r + k)) continue;
                block.insert(block.end(), rec, rec + recordLength_);
                ++kept;
            }
            if (!block.empty() && !writeAll(out, block.data(), block.size(), at)) return false;
            at += static_cast<off_t>(block.size());
            r += got;
        }
        return true;
    });
    count_ = kept;
}

// Writes the header and what `copy` writes (the records, from `at` on) to a new file
// beside the table, which replaces the table only when it is complete: a failure on the
// way leaves the table as it was. The count in the new header is set from the records
// written.
void DbfFile::replaceWith(const std::function<bool(int out, off_t& at)>& copy) {
    if (shared()) throw StoreError(ErrorKind::Exclusive, "Compactar requiere abrir " + path_ + " en forma exclusiva");
    std::string tmp = path_ + ".pack";
    int out = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) ioError("No se pudo crear la copia compactada de");
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(out);
        ::unlink(tmp.c_str());
        errno = err;
        ioError(what);
    };
    std::vector<unsigned char> head(headerLength_);
    ssize_t got = readAll(fd_, head.data(), headerLength_, 0);
    if (got < 0) fail("No se pudo leer");
    if (got != static_cast<ssize_t>(headerLength_)) {
        ::close(out);
        ::unlink(tmp.c_str());
        damaged("cabecera truncada");
    }
    off_t at = headerLength_;
    bool copied = false;
    try {
        copied = copy(out, at);
    } catch (...) {
        ::close(out);
        ::unlink(tmp.c_str());
        throw;
    }
    if (!copied) fail("No se pudo grabar la copia compactada de");
    stampToday(&head[1]);
    put32(&head[4], static_cast<std::uint32_t>((at - static_cast<off_t>(headerLength_)) / recordLength_));
    if (!writeAll(out, head.data(), head.size(), 0)) fail("No se pudo grabar la copia compactada de");
    char eof = 0x1A;
    if (!writeAll(out, &eof, 1, at) || !syncData(out)) fail("No se pudo grabar la copia compactada de");
    // The new file takes over the exclusive opening before it takes the table's name.
    if (!lock::tryLock(out, lock::kShareByte, 1, lock::Kind::Write)) fail("No se pudo bloquear la copia compactada de");
    if (::rename(tmp.c_str(), path_.c_str()) != 0) fail("No se pudo reemplazar");
    unmap();
    ::close(fd_);
    fd_ = out;
    cacheCount_ = 0;
    modified_ = true;
}

bool DbfFile::lockRecord(std::uint32_t recno) {
    if (!shared()) return true;
    return lock::tryLock(fd_, lock::recordByte(recno), 1, lock::Kind::Write);
}

void DbfFile::unlockRecord(std::uint32_t recno) {
    if (shared()) lock::unlock(fd_, lock::recordByte(recno), 1);
}

bool DbfFile::lockFile() {
    if (!shared()) return true;
    return lock::tryLock(fd_, lock::kFileStart, lock::kFileLength, lock::Kind::Write);
}

void DbfFile::unlockFile() {
    if (shared()) lock::unlock(fd_, lock::kFileStart, lock::kFileLength);
}

}  // namespace store
