// The small readers and writers of field values that the tax files and their validator share.
#pragma once

#include <algorithm>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace sunat {

// True for a non-empty run of the digits 0-9.
inline bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number a run of digits writes (the caller checked them).
inline int number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

inline int daysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

// A date written dd/mm/yyyy as yyyymmdd; nothing when it is not a date of the calendar.
inline std::optional<int> dateKey(std::string_view v) {
    if (v.size() != 10 || v[2] != '/' || v[5] != '/') return std::nullopt;
    std::string_view d = v.substr(0, 2), m = v.substr(3, 2), y = v.substr(6, 4);
    if (!allDigits(d) || !allDigits(m) || !allDigits(y)) return std::nullopt;
    const int day = number(d), month = number(m), year = number(y);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return std::nullopt;
    return year * 10000 + month * 100 + day;
}

// A field's value for a message: quoted, cut to 40 characters, Latin-1 written as UTF-8.
inline std::string shown(std::string_view v) {
    std::string s = "\"";
    for (unsigned char c : v.substr(0, 40)) {
        if (c < 0x20) s += ' ';
        else if (c < 0x80) s += static_cast<char>(c);
        else s += static_cast<char>(0xC0 | (c >> 6)), s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s + (v.size() > 40 ? "…\"" : "\"");
}

// A text without the blanks around it.
inline std::string trimmed(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// A month or a day in two digits.
inline std::string twoDigits(int v) {
    v %= 100;
    if (v >= 0) return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The rest of a stream, a block at a time (a file's bytes as they are).
inline std::string readStream(std::istream& in) {
    std::string bytes;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace sunat
