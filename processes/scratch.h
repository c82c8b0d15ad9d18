// The work table of one run of a period process.
#pragma once

#include <string>
#include <vector>

#include "app/context.h"
#include "store/dbf.h"
#include "store/store.h"

namespace processes {

// A table in the work folder under a name no other run uses (the process, a number drawn
// once per program and a serial after `prefix`: two runs, of this program or of another
// station sharing the work folder, never meet on one name), created with `fields` and
// opened exclusively; closed and removed when it goes out of scope, whatever happened.
class ScratchTable {
public:
    ScratchTable(app::Context& ctx, const std::string& prefix, const std::vector<store::FieldDef>& fields);
    ~ScratchTable();
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;

    store::WorkArea& area() { return *area_; }

private:
    app::Context& ctx_;
    std::string name_, path_;
    bool created_ = false;
    store::WorkArea* area_ = nullptr;
};

// The rows of a work table (opened exclusively, as its only user) composed in a buffer and
// written to its file a block at a time, instead of an append and a write a row. Every row is
// in the file once flush() returned; a failure throws StoreError naming the table.
class BlockRows {
public:
    explicit BlockRows(const std::string& path);
    int field(std::string_view name) const;                                        // throws NoField naming the table
    int findField(std::string_view name) const { return file_.fieldIndex(name); }  // -1 when absent
    void start();                                                                  // a blank row
    void put(int f, const store::Value& v);  // converted as WorkArea::put converts
    std::string_view text(int f) const;      // what the row holds
    store::Decimal num(int f) const;
    void add();
    void flush();

private:
    static constexpr std::size_t kBlock = 512;
    store::DbfFile file_;
    std::vector<char> row_, pending_;
};

}  // namespace processes
