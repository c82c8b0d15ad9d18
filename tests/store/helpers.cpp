/*
 * Shared helpers for the store tests: reading and writing a file's raw bytes, building an accounts
 * table through Store, and checking an index's entries against an expected model.
 */
#include "helpers.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Any existing file is truncated, so the bytes written become the whole file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void makeAccounts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rows) {
    using namespace store;
    Store::createTable(path, {{"CUENTA", Type::Char, 10, 0}, {"NOMBRE", Type::Char, 30, 0}, {"BD", Type::Char, 1, 0},
                              {"DEBE01", Type::Num, 17, 2}});
    Store s;
    WorkArea* a = s.use(path, "plan", false);
    // The fields are looked up once and reused for every record.
    Field cuenta = a->field("cuenta"), nombre = a->field("nombre"), bd = a->field("bd");
    for (const auto& [code, name] : rows) {
        a->appendBlank();
        a->put(cuenta, Value(code));
        a->put(nombre, Value(name));
        // BD is 1 for codes of up to two characters and 3 for longer ones.
        a->put(bd, Value(code.size() <= 2 ? "1" : "3"));
    }
    s.closeAll();
}

void expectSameEntries(store::NtxIndex& ix, const IndexModel& model) {
    // verify returns the index's entries in order. They must match the model's key and record
    // number pair by pair, and the check stops at the first mismatch.
    auto entries = ix.verify();
    ASSERT_EQ(entries.size(), model.size());
    auto it = model.begin();
    for (const store::IndexPos& e : entries) {
        ASSERT_EQ(e.key, it->first);
        ASSERT_EQ(e.recno, it->second);
        ++it;
    }
}

}  // namespace testing_support
