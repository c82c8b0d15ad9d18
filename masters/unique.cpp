#include "masters/unique.h"

#include "ui/text.h"

namespace masters {

NewCode addNewCode(store::Store& s, int order, const store::Value& key) {
    store::WorkArea& a = s.current();
    if (!store::F_LFOCK(s)) return NewCode::Busy;
    const int previous = a.order();
    a.setOrder(order);
    const bool taken = a.seek(key, false);
    a.setOrder(previous);
    if (taken) {
        a.unlock();
        return NewCode::Taken;
    }
    if (!a.appendBlank()) {
        a.unlock();
        return NewCode::Busy;
    }
    return NewCode::Added;
}

std::string codeTakenMessage(const std::string& code) {
    return "El código " + code + " ya existe: otra estación lo agregó mientras se editaba. No se grabó.";
}

}  // namespace masters
