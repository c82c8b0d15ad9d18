// Adding a record whose code must be new in its table, while other workstations add too.
//
// A form checks the code when its field is left, but another station may add the same
// code while the form is still open. So every station adds a coded record of a master
// table under that table's file lock, and seeks the code once more under it: two
// stations can never both find the code free and both append it.
#pragma once

#include <string>

#include "store/store.h"

namespace masters {

enum class NewCode {
    Added,  // a blank record was appended and is current; the table stays locked
    Taken,  // another station added the code in the meantime; nothing was appended
    Busy,   // the table could not be locked (the user stopped waiting)
};

// Under the file lock of the current table, seeks `key` in `order` (the table's own
// order is kept) and appends a blank record when it is absent. After Added the caller
// writes the record's fields and calls unlock(); otherwise the table is unlocked.
NewCode addNewCode(store::Store& store, int order, const store::Value& key);

// The message of a code that another station added while the form was open.
std::string codeTakenMessage(const std::string& code);

}  // namespace masters
