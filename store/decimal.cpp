/*
 * Fixed-point decimal arithmetic: a value is a signed 64-bit count of units at a decimal scale,
 * worth units / 10^scale. Every operation widens to 128 bits, works exactly there, and hands the
 * result to fromWide, which drops decimals with half-away-from-zero rounding until the value fits
 * in 64 bits and kMaxScale, throwing Overflow only when no decimals are left to give up. parse
 * turns text into this form, and toFixed and toString write it back. Division works to at least
 * kDivisionScale decimals, or fewer when the scaled dividend would pass 10^37.
 */
#include "store/decimal.h"

#include "store/error.h"

namespace store {
namespace {

using i128 = __int128;

// 10^n by repeated multiplication; constexpr, so kWideLimit is worked out at compile time.
constexpr i128 pow10(int n) {
    i128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

constexpr i128 kInt64Max = INT64_MAX;
// Largest magnitude we let an intermediate reach before scaling it (10^37 < 2^127).
constexpr i128 kWideLimit = pow10(37);

// a / b rounded half away from zero (b != 0).
i128 divRound(i128 a, i128 b) {
    bool neg = (a < 0) != (b < 0);
    i128 ua = a < 0 ? -a : a;
    i128 ub = b < 0 ? -b : b;
    i128 q = ua / ub;
    i128 r = ua % ub;
    // Twice the remainder is compared with the divisor, so an exact half rounds away from zero:
    // 15/10 gives 2, -15/10 gives -2, 14/10 gives 1.
    if (r * 2 >= ub) ++q;
    return neg ? -q : q;
}

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

[[noreturn]] void tooLarge() { throw StoreError(ErrorKind::Overflow, "Número demasiado grande"); }

}  // namespace

// Only the scale is checked; the units are taken as given, so fromUnits(125, 2) is 1.25.
Decimal Decimal::fromUnits(std::int64_t units, int scale) {
    if (scale < 0 || scale > kMaxScale)
        throw StoreError(ErrorKind::Usage, "Decimales fuera de rango: " + std::to_string(scale));
    Decimal d;
    d.units_ = units;
    d.scale_ = scale;
    return d;
}

// Brings a wide value into 64 bits, giving up decimals (rounded) as needed.
Decimal Decimal::fromWide(i128 units, int scale) {
    // Each pass drops one decimal with rounding: 125 at scale 2 becomes 13 at scale 1, that is
    // 1.25 to 1.3. At scale 0 nothing is left to drop, so the value is too large.
    while (scale > kMaxScale || magnitude(units) > kInt64Max) {
        if (scale == 0) tooLarge();
        units = divRound(units, 10);
        --scale;
    }
    Decimal d;
    d.units_ = static_cast<std::int64_t>(units);
    d.scale_ = scale;
    return d;
}

// Returns nullopt instead of throwing. Blanks and tabs at either end and trailing NULs are
// ignored, and text that is all blanks reads as the default Decimal.
std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\0')) --e;
    if (b == e) return Decimal();
    bool neg = false;
    if (text[b] == '-' || text[b] == '+') {
        neg = text[b] == '-';
        ++b;
        while (b < e && text[b] == ' ') ++b;  // "-  5" appears in some writers' output
    }
    i128 units = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (std::size_t i = b; i < e; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            // Digits past kMaxScale decimals are cut off, not rounded.
            if (point && scale >= kMaxScale) continue;  // extra decimals beyond what we keep
            units = units * 10 + (c - '0');
            // Stops the 128-bit accumulator before it can overflow. Leading zeros add nothing to
            // units, so only significant digits count toward the limit.
            if (units > kWideLimit) return std::nullopt;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point has no digits and is rejected.
    if (!digits) return std::nullopt;
    // Even with no decimals the value may not fit in 64 bits; parse reports that as nullopt as
    // well.
    try {
        return fromWide(neg ? -units : units, scale);
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

// The throwing form of parse: text that is not a number is a Type error.
Decimal Decimal::of(std::string_view text) {
    auto d = parse(text);
    if (!d) throw StoreError(ErrorKind::Type, "No es un número: " + std::string(text));
    return *d;
}

Decimal Decimal::rounded(int decimals) const {
    if (decimals < 0) decimals = 0;
    // Only ever removes decimals. Asking for as many as the value has, or more, returns it
    // unchanged and unpadded: 125 at scale 2 with one decimal asked becomes 13 at scale 1.
    if (decimals >= scale_) return *this;
    i128 u = divRound(units_, pow10(scale_ - decimals));
    return fromWide(u, decimals);
}

std::string Decimal::toFixed(int decimals) const {
    if (decimals < 0) decimals = 0;
    // Decimals beyond those the number has are zeros: written as text, so that any
    // count the caller asks for stays within the 128-bit arithmetic.
    if (decimals > scale_ && decimals > kMaxScale) {
        std::string s = toFixed(scale_);
        if (scale_ == 0) s += '.';
        return s.append(static_cast<std::size_t>(decimals - scale_), '0');
    }
    i128 u = units_;
    if (decimals < scale_) u = divRound(u, pow10(scale_ - decimals));
    else u *= pow10(decimals - scale_);
    bool neg = u < 0;
    unsigned __int128 v = neg ? -static_cast<unsigned __int128>(u) : static_cast<unsigned __int128>(u);
    // Written from the last digit backwards, in 64 bits once the number fits (the usual
    // case: every amount of the tables), with at least one digit before the point.
    char buf[96];
    char* p = buf + sizeof buf;
    int written = 0;
    // Trace for units 5 at scale 2 with two decimals: the digits written are 5, then 0 followed by
    // the point, then the leading 0, giving 0.05.
    do {
        unsigned digit;
        if (v <= UINT64_MAX) {
            const std::uint64_t w = static_cast<std::uint64_t>(v);
            digit = static_cast<unsigned>(w % 10);
            v = w / 10;
        } else {
            digit = static_cast<unsigned>(v % 10);
            v /= 10;
        }
        *--p = static_cast<char>('0' + digit);
        if (++written == decimals) *--p = '.';
    } while (v > 0 || written <= decimals);
    // The sign is added only when the rounded value is below zero, so -0.004 written to two
    // decimals is 0.00.
    if (neg) *--p = '-';
    return std::string(p, buf + sizeof buf);
}

std::string Decimal::toString() const {
    std::string s = toFixed(scale_);
    if (scale_ > 0) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

double Decimal::toDouble() const {
    return static_cast<double>(units_) / static_cast<double>(pow10(scale_));
}

std::int64_t Decimal::toInt() const {
    // Integer division truncates toward zero: -1.9 gives -1.
    return static_cast<std::int64_t>(static_cast<i128>(units_) / pow10(scale_));
}

int Decimal::compare(const Decimal& o) const {
    // Both sides are brought to the larger scale first, so 1.5 (15 at scale 1) and 1.50 (150 at
    // scale 2) compare equal.
    int s = scale_ > o.scale_ ? scale_ : o.scale_;
    i128 a = static_cast<i128>(units_) * pow10(s - scale_);
    i128 b = static_cast<i128>(o.units_) * pow10(s - o.scale_);
    return a < b ? -1 : (a > b ? 1 : 0);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    // 1.5 + 0.25 is 150 + 25 = 175 at scale 2; fromWide trims decimals only when the sum does not
    // fit.
    return Decimal::fromWide(static_cast<i128>(a.units_) * pow10(s - a.scale_) +
                                 static_cast<i128>(b.units_) * pow10(s - b.scale_),
                             s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal Decimal::operator-() const {
    Decimal d = *this;
    // INT64_MIN has no 64-bit negation, so negating it is an Overflow, and so is subtracting it.
    if (units_ == INT64_MIN) tooLarge();
    d.units_ = -units_;
    return d;
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    // The scales add: 1.5 * 1.5 is 225 at scale 2, and fromWide rounds off anything past
    // kMaxScale.
    return Decimal::fromWide(static_cast<i128>(a.units_) * b.units_, a.scale_ + b.scale_);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    // A zero divisor gives zero, not an error.
    if (b.units_ == 0) return Decimal();
    // quotient units at scale S: a.units * 10^(S + b.scale - a.scale) / b.units
    int target = Decimal::kDivisionScale;
    if (target < a.scale_) target = a.scale_;
    // Each pass tries one decimal fewer until the dividend, scaled by 10^shift, stays under 10^37.
    for (;; --target) {
        int shift = target + b.scale_ - a.scale_;
        i128 num = a.units_;
        i128 den = b.units_;
        if (shift >= 0) {
            if (shift > 36 || magnitude(num) > kWideLimit / pow10(shift)) {
                if (target == 0) tooLarge();
                continue;
            }
            num *= pow10(shift);
        } else {
            // A negative shift means the dividend already has more decimals than needed, so the
            // divisor is scaled up instead.
            den *= pow10(-shift);
        }
        // If the target were 4, then 1 / 3 gives shift 4, and 10000 / 3 rounds to 3333 at scale 4,
        // which is 0.3333.
        return Decimal::fromWide(divRound(num, den), target);
    }
}

}  // namespace store
