// Compiling and evaluating expressions: the input is the expression's text, over
// the sample table (with a second table under the alias plan). A text that does
// not compile must give a StoreError; one that compiles must evaluate, on a record
// and on the empty record at end of file, to a value or a StoreError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/common.h"
#include "store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace store;
    static Store* s = [] {
        std::string p = fuzzing::scratch() + "/x.dbf";
        fuzzing::makeSampleTable(p);
        auto* st = new Store;
        st->settings().today = [] { return *Date::fromYmd(2012, 12, 31); };
        st->use(p, "plan", true, true, true);
        st->use(p, "muestra", true, true, true);
        return st;
    }();
    WorkArea& a = s->select("muestra");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        Expr e = a.compile(text);
        for (std::uint32_t recno : {1u, 0u}) {
            a.go(recno);  // 0: the empty record at end of file
            try {
                Value v = e.eval();
                (void)v.toDisplay();
                std::string key;
                e.appendKey(key);
                if (e.type() == Type::Logic) (void)e.test();
            } catch (const StoreError&) {
            }
        }
    } catch (const StoreError&) {
    }
    return 0;
}
