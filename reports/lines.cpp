#include "reports/lines.h"

#include "store/error.h"

namespace reports {

VoucherLines::VoucherLines(Run& run, bool fromOpening)
    : file_(run.ctx.store.area("vou").path(), store::OpenMode::ReadOnly, true),
      hideDeleted_(run.ctx.store.settings().deletedHidden),
      first_(run.accumulated() || fromOpening ? 0 : run.monthNumber),
      last_(run.monthNumber),
      currency_(run.choice.currency) {
    buffer_.resize(file_.recordLength());
    mesv_ = &info("MESV");
    debe_ = &info("DEBE");
    haber_ = &info("HABER");
    moneda_ = &info("MONEDA");
    tc_ = &info("TC");
}

const store::FieldInfo& VoucherLines::info(std::string_view name) const {
    int f = file_.fieldIndex(name);
    if (f < 0)
        throw store::StoreError(store::ErrorKind::NoField,
                                "La tabla " + file_.path() + " no tiene el campo " + std::string(name));
    return file_.fields()[static_cast<std::size_t>(f)];
}

const char* VoucherLines::record(std::uint32_t recno) {
    if (const char* in = file_.peek(recno)) return in;
    file_.read(recno, buffer_.data());
    return buffer_.data();
}

Amounts VoucherLines::amounts(const char* record) const {
    return inCurrency(currency_, text(*moneda_, record), store::fieldcodec::readNum(*debe_, record),
                      store::fieldcodec::readNum(*haber_, record), store::fieldcodec::readNum(*tc_, record));
}

}  // namespace reports
