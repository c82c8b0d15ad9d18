// Opening and reading a table: the input is the table file. Whatever it holds,
// the store must either read it or refuse it with a StoreError; any other
// exception, a crash, a sanitizer report or a hang is a fault.
#include <cstddef>
#include <cstdint>

#include "fuzz/common.h"
#include "store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace store;
    const std::string path = fuzzing::scratch() + "/t.dbf";
    fuzzing::writeFile(path, data, size);
    Store s;
    try {
        WorkArea* a = s.use(path, "t", true, true, true);
        if (!a) return 0;
        std::uint32_t seen = 0;
        for (a->goTop(); !a->eof(); a->skip()) {
            for (const FieldInfo& f : a->fields()) {
                Value v = a->get(f.name);
                (void)v.toDisplay();
            }
            ++seen;
        }
        if (seen > a->recCount()) std::abort();  // more visible records than the table holds
        a->goBottom();
        a->skip(-2);
        a->go(a->recCount() / 2 + 1);
        s.closeAll();
        // A table that opens must also take its own values back: the write of every
        // field of its first record, as a screen saving it unchanged does.
        a = s.use(path, "t", false);
        if (!a || a->eof()) return 0;
        for (const FieldInfo& f : a->fields()) a->put(f.name, a->get(f.name));
        a->goTop();
    } catch (const StoreError&) {
    }
    return 0;
}
