// Editing records through an index: the input is a short script of operations
// followed by the index, in one of two forms (common.h): the index file itself, or
// a choice of one of the seed indexes (sound trees of one to three levels) with a
// list of byte patches, which reaches damaged but plausible trees far more often.
// The table is the sample table, written afresh each time; the script moves,
// changes, deletes and appends records, so that every write removes and inserts
// keys in the fuzzed tree. A damaged index must stop the write with a StoreError
// and leave the record as the file held it; nothing may crash, hang or grow
// without end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/common.h"
#include "store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace store;
    static const std::string pristine = [] {
        std::string p = fuzzing::scratch() + "/pristine.dbf";
        fuzzing::makeSampleTable(p);
        return fuzzing::readFile(p);
    }();
    static const std::vector<std::string> sound = fuzzing::soundIndexes();
    if (size == 0) return 0;
    std::size_t nops = data[0] % (fuzzing::kMaxOps + 1);
    if (1 + nops > size) return 0;
    const std::uint8_t* ops = data + 1;
    const std::string table = fuzzing::scratch() + "/e.dbf";
    const std::string index = fuzzing::scratch() + "/e.ntx";
    fuzzing::writeFile(table, reinterpret_cast<const std::uint8_t*>(pristine.data()), pristine.size());
    const std::uint8_t* rest = data + 1 + nops;
    std::size_t left = size - 1 - nops;
    if (data[0] & fuzzing::kPatchForm) {
        std::string ix = fuzzing::patched(sound, rest, left);
        fuzzing::writeFile(index, reinterpret_cast<const std::uint8_t*>(ix.data()), ix.size());
    } else {
        fuzzing::writeFile(index, rest, left);
    }
    Store s;
    try {
        WorkArea* a = s.use(table, "e", false);
        a->attachIndex(index);
        Type t = a->compile(a->orderKey(1)).type();
        for (std::size_t i = 0; i < nops; ++i) {
            const int arg = ops[i] >> 3;
            const std::string code = std::to_string(10 + arg * 7 % 60) + (arg % 2 ? "9" : "");
            try {
                switch (ops[i] & 7) {
                    case 0:
                        a->go(static_cast<std::uint32_t>(arg + 1));
                        if (!a->eof()) a->put("cuenta", Value(code));
                        break;
                    case 1:
                        if (!a->eof()) a->markDeleted();
                        break;
                    case 2:
                        if (!a->eof()) a->recall();
                        break;
                    case 3:
                        if (a->appendBlank()) a->put("cuenta", Value(code));
                        break;
                    case 4:
                        a->skip(arg % 2 ? 1 : -1);
                        if (!a->eof()) a->put("nombre", Value("Ñ" + code));
                        break;
                    case 5:
                        if (arg % 2) a->goTop();
                        else a->goBottom();
                        break;
                    case 6:
                        if (t == Type::Char) a->seek(Value(code));
                        else a->goTop();
                        if (!a->eof()) a->put("importe", Value(Decimal(arg * 1000 - 9000)));
                        break;
                    case 7:
                        a->go(static_cast<std::uint32_t>(arg % fuzzing::kSampleRecords + 1));
                        if (!a->eof()) a->put("fecha", Value(*Date::fromYmd(2011 + arg % 3, 1 + arg % 12, 1 + arg)));
                        break;
                }
            } catch (const StoreError&) {
                // the write stopped; the next operation works on what the files hold
            }
        }
        a->goTop();  // the last change reaches the files
        (void)a->checkOrder(1);
    } catch (const StoreError&) {
    }
    return 0;
}
