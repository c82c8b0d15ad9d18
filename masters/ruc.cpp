#include "masters/ruc.h"

namespace masters {

bool rucCheckDigitOk(const std::string& ruc) {
    if (ruc.size() != 11) return false;
    for (char c : ruc)
        if (c < '0' || c > '9') return false;
    static const int kWeights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += (ruc[static_cast<std::size_t>(i)] - '0') * kWeights[i];
    int check = 11 - sum % 11;
    if (check == 10) check = 0;
    if (check == 11) check = 1;
    return ruc[10] - '0' == check;
}

}  // namespace masters
