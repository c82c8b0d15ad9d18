#include "processes/scratch.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <system_error>

#include "app/company.h"
#include "app/strings.h"
#include "store/error.h"

namespace processes {

ScratchTable::ScratchTable(app::Context& ctx, const std::string& prefix, const std::vector<store::FieldDef>& fields)
    : ctx_(ctx) {
    static std::atomic<unsigned> serial{0};
    static const unsigned drawn = std::random_device{}() % 1000000;
    for (;;) {
        name_ = prefix + std::to_string(::getpid()) + "_" + std::to_string(drawn) + "_" + std::to_string(serial++);
        path_ = app::host(app::inFolder(ctx.TMPRUTA, name_)) + ".dbf";
        if (!std::filesystem::exists(path_)) break;
    }
    store::Store::createTable(path_, fields);
    created_ = true;
    area_ = ctx.store.use(path_, name_, false);
    if (!area_) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        throw store::StoreError(store::ErrorKind::Exclusive, ctx.store.netErrMessage());
    }
}

ScratchTable::~ScratchTable() {
    try {
        if (area_) ctx_.store.close(name_);
    } catch (const store::StoreError&) {
    }
    std::error_code ec;
    if (created_) std::filesystem::remove(path_, ec);
}

BlockRows::BlockRows(const std::string& path) : file_(store::Store::resolve(path, ".dbf"), store::OpenMode::Exclusive) {
    start();
}

int BlockRows::field(std::string_view name) const {
    const int f = file_.fieldIndex(name);
    if (f < 0)
        throw store::StoreError(store::ErrorKind::NoField,
                                "La tabla " + file_.path() + " no tiene el campo " + std::string(name));
    return f;
}

void BlockRows::start() { row_.assign(file_.blankRecord().begin(), file_.blankRecord().end()); }

void BlockRows::put(int f, const store::Value& v) {
    store::fieldcodec::write(file_.fields()[static_cast<std::size_t>(f)], row_.data(), v, file_.path());
}

std::string_view BlockRows::text(int f) const {
    return store::fieldcodec::readText(file_.fields()[static_cast<std::size_t>(f)], row_.data());
}

store::Decimal BlockRows::num(int f) const {
    return store::fieldcodec::readNum(file_.fields()[static_cast<std::size_t>(f)], row_.data());
}

void BlockRows::add() {
    pending_.insert(pending_.end(), row_.begin(), row_.end());
    if (pending_.size() >= kBlock * row_.size()) flush();
}

void BlockRows::flush() {
    if (pending_.empty()) return;
    const auto n = static_cast<std::uint32_t>(pending_.size() / row_.size());
    std::vector<char> block;
    block.swap(pending_);  // a failed block is not written twice
    if (file_.appendMany(block.data(), n) == 0)
        throw store::StoreError(store::ErrorKind::Io, "No se pudo agregar una fila a " + file_.path());
}

}  // namespace processes
