// Gives the caller back the table that was current: what a run selects while it works does
// not change the table the caller (a screen) goes on with. A table closed meanwhile is left
// alone.
#pragma once

#include <string>

#include "store/store.h"

namespace store {

class KeepCurrent {
public:
    explicit KeepCurrent(Store& s) : store_(s) {
        if (s.hasCurrent()) alias_ = s.current().alias();
    }
    ~KeepCurrent() {
        if (!alias_.empty() && store_.find(alias_)) store_.select(alias_);
    }
    KeepCurrent(const KeepCurrent&) = delete;
    KeepCurrent& operator=(const KeepCurrent&) = delete;

private:
    Store& store_;
    std::string alias_;
};

}  // namespace store
