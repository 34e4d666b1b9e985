#include "platform/numtext.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

namespace resort::numtext {
namespace {

// A finite value as 0.d1d2d3... x 10^scale, digits without trailing zeros (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int scale = 0;
};

// Reads the "%.*e" text of a value into a Decimal. Only digits and the exponent count, so the text may
// come from any locale (its point is read back by strtod in that same locale).
Decimal fromExponentText(const char* text) {
    Decimal d;
    const char* p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    const size_t lead = d.digits.find_first_not_of('0');
    d.digits.erase(0, lead == std::string::npos ? d.digits.size() : lead);
    d.scale = d.digits.empty() ? 0 : exponent + 1;
    return d;
}

Decimal shortest(double value) {
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return fromExponentText(text);
}

#if defined(__cpp_lib_to_chars)
// Whether two "%e"-style texts (of any locale's point) hold the same digits and exponent.
bool sameExponentText(const char* a, const char* b) {
    auto digits = [](const char*& p) {
        std::string d;
        if (*p == '-') d += *p++;
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') d += *p;
        return d;
    };
    if (digits(a) != digits(b) || *a != 'e' || *b != 'e') return false;
    return std::atoi(a + 1) == std::atoi(b + 1);
}

// The "%.*e" text of a value in the C form, as to_chars writes it (the same digits printf gives).
bool exponentText(char* text, size_t size, double value, int precision) {
    const std::to_chars_result r =
        std::to_chars(text, text + size - 1, value, std::chars_format::scientific, precision);
    if (r.ec != std::errc()) return false;
    *r.ptr = '\0';
    return true;
}
#endif

Decimal shortestBySearch(float value) {
    char text[40];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return fromExponentText(text);
}

Decimal shortest(float value) {
#if defined(__cpp_lib_to_chars)
    char text[40];
    // The search below asks for the fewest digits whose rounding of the exact value reads back as the
    // float. The fewest digits that read back at all come at once from to_chars: when rounding the exact
    // value to that many digits gives those same digits (nearly always), the search would stop there
    // too, as no shorter text reads back.
    char quick[40];
    const std::to_chars_result r =
        std::to_chars(quick, quick + sizeof quick - 1, value, std::chars_format::scientific);
    if (r.ec == std::errc()) {
        *r.ptr = '\0';
        int count = 0;
        for (const char* p = quick; *p && *p != 'e'; ++p) count += *p >= '0' && *p <= '9';
        if (!exponentText(text, sizeof text, static_cast<double>(value), count - 1))
            return shortestBySearch(value);
        if (sameExponentText(text, quick)) return fromExponentText(text);
    }
#endif
    return shortestBySearch(value);
}

// The decimal a float stands for: its exact value when that is short (the float was written so), else the
// shortest text that reads back as it.
Decimal meant(float value) {
    char text[40];
    const double exact = static_cast<double>(value);
#if defined(__cpp_lib_to_chars)
    // Money labels are written several times a second; to_chars and from_chars give the digits and the
    // reading of "%.8e" and strtod without their locale and stream machinery.
    if (exponentText(text, sizeof text, exact, 8)) {
        double back = 0.0;
        const char* end = text + std::strlen(text);
        if (std::from_chars(text, end, back).ec == std::errc() && back == exact)
            return fromExponentText(text);
        return shortest(value);
    }
#endif
    std::snprintf(text, sizeof text, "%.8e", exact);
    if (std::strtod(text, nullptr) == exact) return fromExponentText(text);
    return shortest(value);
}

}  // namespace

Separators cForm() {
    return {"", "", "."};
}

bool parseNumber(std::string_view text, double& out) {
    // Streams in the classic locale read the same text in every process locale; strtod would not.
    if (text.empty() || text.front() == ' ' || text.front() == '\t') return false;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> std::noskipws >> value;
    if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

Separators localeSeparators() {
    Separators s;
    const std::lconv* lc = std::localeconv();
    if (!lc || !lc->thousands_sep || !lc->grouping || !lc->decimal_point) return s;
    const char first = lc->grouping[0];
    if (lc->thousands_sep[0] == '\0' || first <= 0 || first == CHAR_MAX || lc->decimal_point[0] == '\0')
        return s;
    return {lc->thousands_sep, lc->grouping, lc->decimal_point};
}

namespace {

std::string groupDigits(const std::string& digits, const Separators& s) {
    // Groups are cut from the right; the last size in the grouping repeats and CHAR_MAX stops grouping.
    std::vector<std::string> groups;
    size_t end = digits.size();
    size_t index = 0;
    int size = s.grouping[0];
    while (size > 0 && size != CHAR_MAX && static_cast<size_t>(size) < end) {
        groups.push_back(digits.substr(end - static_cast<size_t>(size), static_cast<size_t>(size)));
        end -= static_cast<size_t>(size);
        if (index + 1 < s.grouping.size()) size = s.grouping[++index];
    }
    std::string out = digits.substr(0, end);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) out += s.thousands + *it;
    return out;
}

const char* special(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    return nullptr;
}

std::string fixed(Decimal d, int decimals, const Separators& s) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    const int keep = d.scale + decimals;  // digits that survive the rounding
    if (keep < 0) {
        d.digits.clear();
    } else if (static_cast<size_t>(keep) < d.digits.size()) {
        const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
        d.digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
                d.digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++d.digits[static_cast<size_t>(i)];
            } else {
                d.digits.insert(d.digits.begin(), '1');
                ++d.scale;
            }
        }
    }
    const bool zero = d.digits.find_first_not_of('0') == std::string::npos;

    std::string integer;
    if (d.scale > 0) {
        integer = d.digits.substr(0, std::min(d.digits.size(), static_cast<size_t>(d.scale)));
        integer.append(static_cast<size_t>(d.scale) - integer.size(), '0');
    } else {
        integer = "0";
    }
    std::string out = zero || !d.negative ? "" : "-";
    out += groupDigits(integer, s);
    if (decimals > 0) {
        std::string fraction;
        for (int i = 0; i < decimals; ++i) {
            const int index = d.scale + i;
            fraction += index >= 0 && static_cast<size_t>(index) < d.digits.size()
                            ? d.digits[static_cast<size_t>(index)]
                            : '0';
        }
        out += s.point + fraction;
    }
    return out;
}

}  // namespace

std::string grouped(double value, int decimals, const Separators& separators) {
    if (const char* text = special(value)) return text;
    return fixed(shortest(value), decimals, separators);
}

std::string grouped(float value, int decimals, const Separators& separators) {
    if (const char* text = special(value)) return text;
    return fixed(meant(value), decimals, separators);
}

std::string general(float value, const Separators& separators) {
    if (const char* text = special(value)) return text;
    const Decimal d = shortest(value);
    if (d.digits.empty()) return "0";
    const std::string& point = separators.point;
    std::string out = d.negative ? "-" : "";
    const int count = static_cast<int>(d.digits.size());
    if (d.scale > 9 || d.scale < -3) {
        out += d.digits[0];
        if (count > 1) out += point + d.digits.substr(1);
        const int exponent = d.scale - 1;
        char text[16];
        std::snprintf(text, sizeof text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + text;
    }
    if (d.scale <= 0) {
        out += "0" + point + std::string(static_cast<size_t>(-d.scale), '0') + d.digits;
    } else if (d.scale >= count) {
        out += d.digits + std::string(static_cast<size_t>(d.scale - count), '0');
    } else {
        out += d.digits.substr(0, static_cast<size_t>(d.scale)) + point +
               d.digits.substr(static_cast<size_t>(d.scale));
    }
    return out;
}

}  // namespace resort::numtext
