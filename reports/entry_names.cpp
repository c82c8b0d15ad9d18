#include "reports/entry_names.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "reports/lines.h"

namespace reports {

std::string operationCode(int month, std::string_view t, long vou) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d", month % 100);
    std::string code = text;
    code += t;
    std::snprintf(text, sizeof text, "%04ld", vou);
    code += text;
    std::string kept;
    for (unsigned char c : code)
        if (c > 0x20 && c != 0x7F && c != '|') kept += static_cast<char>(c);
    if (kept.size() > 40) kept.resize(40);
    return kept;
}

std::string correlative(int month, int position) {
    return std::string(1, month == 0 ? 'A' : month == 13 ? 'C' : 'M') + std::to_string(position);
}

EntryName EntryNamer::next(int month, std::string_view t, long vou) {
    if (month != month_ || t != t_ || vou != vou_) {
        month_ = month;
        t_ = std::string(t);
        vou_ = vou;
        position_ = 0;
    }
    ++position_;
    return {operationCode(month, t, vou), correlative(month, position_)};
}

bool operator<(const JournalKey& a, const JournalKey& b) {
    return std::tie(a.month, a.t, a.vou, a.recno) < std::tie(b.month, b.t, b.vou, b.recno);
}

std::unordered_map<std::uint32_t, EntryName> entryNames(Run& run) {
    VoucherLines lines(run);
    const store::FieldInfo &mesv = lines.info("MESV"), &t = lines.info("T"), &vou = lines.info("VOU");
    std::vector<JournalKey> keys;
    lines.forEach([&](std::uint32_t recno, const char* rec) {
        const std::string_view m = VoucherLines::text(mesv, rec);
        std::string origin(VoucherLines::text(t, rec));
        while (!origin.empty() && origin.back() == ' ') origin.pop_back();
        while (!origin.empty() && origin.front() == ' ') origin.erase(0, 1);
        keys.push_back({(m[0] - '0') * 10 + (m[1] - '0'), std::move(origin),
                        static_cast<long>(store::fieldcodec::readNum(vou, rec).toInt()), recno});
    });
    std::sort(keys.begin(), keys.end());
    std::unordered_map<std::uint32_t, EntryName> names;
    names.reserve(keys.size());
    EntryNamer namer;
    for (const JournalKey& k : keys) names.emplace(k.recno, namer.next(k.month, k.t, k.vou));
    return names;
}

}  // namespace reports
