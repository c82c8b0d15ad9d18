// Walking and checking an index: the input is the index file, attached to the
// sample table. Every navigation must end, and a damaged index must give a
// StoreError naming it; the check must say whether it agrees with the table.
#include <cstddef>
#include <cstdint>

#include "fuzz/common.h"
#include "store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace store;
    static const std::string table = [] {
        std::string p = fuzzing::scratch() + "/muestra.dbf";
        fuzzing::makeSampleTable(p);
        return p;
    }();
    const std::string index = fuzzing::scratch() + "/i.ntx";
    fuzzing::writeFile(index, data, size);
    Store s;
    s.settings().softSeek = size % 2 == 0;
    try {
        WorkArea* a = s.use(table, "muestra", true, true, true);
        a->attachIndex(index);
        std::uint32_t forward = 0, backward = 0;
        for (a->goTop(); !a->eof(); a->skip()) ++forward;
        for (a->goBottom(); !a->bof() && !a->eof(); a->skip(-1)) ++backward;
        (void)forward;
        (void)backward;
        Type t = a->compile(a->orderKey(1)).type();
        Value probe = t == Type::Date ? Value(*Date::fromYmd(2012, 6, 15))
                      : t == Type::Num ? Value(Decimal::fromUnits(-123456, 2))
                                       : Value(std::string("4"));
        a->seek(probe);
        a->seek(probe, true);
        if (t == Type::Char) {
            a->setScopeTop(Value(std::string("2")));
            a->setScopeBottom(Value(std::string("5")));
            for (a->goTop(); !a->eof(); a->skip()) {
            }
            a->clearScopes();
        }
        (void)a->checkOrder(1);
    } catch (const StoreError&) {
    }
    return 0;
}
