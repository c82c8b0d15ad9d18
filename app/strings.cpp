#include "app/strings.h"

#include "platform/clock.h"

namespace app {

std::string alltrim(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string rtrim(std::string_view s) {
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

store::Date today() {
    platform::Date t = platform::Clock::today();
    return *store::Date::fromYmd(t.year, t.month, t.day);
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string padded(std::string_view s, std::size_t width) {
    std::string r(s.substr(0, width));
    r.resize(width, ' ');
    return r;
}

}  // namespace app
