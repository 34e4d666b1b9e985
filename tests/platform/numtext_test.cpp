#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace nt = resort::numtext;

namespace {

// Every test here assumes the "C" numeric locale, which groups nothing, so the "1,234.5" fallback applies.
class NumText : public ::testing::Test {
  protected:
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
};

}  // namespace

TEST_F(NumText, GroupedDoubles) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0"},
        {999, 0, "999"},
        {999.5, 0, "1,000"},
        {999.49, 0, "999"},
        {-5, 0, "-5"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {-0.4, 0, "0"},  // rounds to zero: no minus sign
        {-0.0, 1, "0.0"},
        {1000000, 0, "1,000,000"},
        {1234567.25, 1, "1,234,567.3"},
        {1234567.25, 0, "1,234,567"},
        {0.05, 1, "0.1"},
        {0.04, 1, "0.0"},
        {2.675, 2, "2.68"},  // the decimal as written, not its binary neighbour just below
        {12, 1, "12.0"},
        {12.049, 1, "12.0"},
        {9.96, 1, "10.0"},
        {99999.95, 1, "100,000.0"},
        {1500, 0, "1,500"},
        {1e21, 0, "1,000,000,000,000,000,000,000"},
        {123.456, 5, "123.45600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nt::grouped(c.value, c.decimals), c.text);
    }
    EXPECT_EQ(nt::n0(999.5), "1,000");
    EXPECT_EQ(nt::n1(1234567.25), "1,234,567.3");
}

TEST_F(NumText, GroupedFloatsRoundTheDecimalTheyWereWrittenAs) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {1234567.25f, 1, "1,234,567.3"},  // exact value, short: as written
        {1.15f, 1, "1.2"},                // exact value is 1.1499999761..., written and shown as 1.15
        {0.45f, 1, "0.5"},
        {1.25f, 1, "1.3"},
        {12.5f, 0, "13"},
        {0.05f, 1, "0.1"},
        {12.0001f, 1, "12.0"},
        {999.5f, 0, "1,000"},
        {1500.0f, 1, "1,500.0"},
        {-1.5f, 0, "-2"},
        {16777216.0f, 0, "16,777,216"},
        {3.4028235e38f, 0, "340,282,350,000,000,000,000,000,000,000,000,000,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nt::grouped(c.value, c.decimals), c.text);
    }
}

TEST_F(NumText, SeparatorsOfOtherLocales) {
    const nt::Separators german{".", "\3", ","};
    const nt::Separators indian{",", "\3\2", "."};
    const nt::Separators french{"\u202f", "\3", ","};
    EXPECT_EQ(nt::grouped(1234567.25, 1, german), "1.234.567,3");
    EXPECT_EQ(nt::grouped(1234567.0, 0, indian), "12,34,567");
    EXPECT_EQ(nt::grouped(123.0, 0, indian), "123");
    EXPECT_EQ(nt::grouped(-1500.5f, 1, french), "-1\u202f500,5");
    EXPECT_EQ(nt::general(12.5f, german), "12,5");
    // The "C" locale groups nothing: the fallback.
    const nt::Separators fallback = nt::localeSeparators();
    EXPECT_EQ(fallback.thousands, ",");
    EXPECT_EQ(fallback.point, ".");
}

TEST_F(NumText, GeneralFormOfAFloat) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1500.0f, "1500"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {-5.0f, "-5"},
        {1234567.25f, "1234567.2"},  // the shortest text that reads back as this float
        {1.15f, "1.15"},
        {1.0f / 3.0f, "0.33333334"},
        {123456792.0f, "123456790"},
        {1e9f, "1E+09"},
        {1.5e10f, "1.5E+10"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {-2.5e-7f, "-2.5E-07"},
        {3.4028235e38f, "3.4028235E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nt::general(c.value), c.text);
    }
    EXPECT_EQ(nt::grouped(std::numeric_limits<double>::quiet_NaN(), 0), "NaN");
}

namespace {

// The significant digits (no sign, point or exponent, no leading or trailing zeros) of a text.
std::string significant(const std::string& text) {
    std::string d;
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9') d += c;
    const size_t first = d.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    d.erase(0, first);
    d.erase(d.find_last_not_of('0') + 1);
    return d;
}

}  // namespace

// The general form holds, by definition, the fewest digits whose rounding of the float's exact value
// reads back as the float. Checked against that definition, searched digit count by digit count, on
// every power of two with its neighbours (where the gaps to the next floats differ) and on random floats.
TEST_F(NumText, GeneralFormIsTheShortestRoundingThatReadsBack) {
    std::vector<float> values;
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f)});
    }
    for (int cents = 0; cents < 20000; ++cents) values.push_back(static_cast<float>(cents) / 100.0f);
    std::mt19937 random(17);
    while (values.size() < 120000) {
        const uint32_t bits = random();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    int wrong = 0;
    for (const float v : values) {
        char text[40];
        for (int precision = 1; precision <= 9; ++precision) {
            std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(v));
            if (std::strtof(text, nullptr) == v) break;
        }
        const std::string shown = nt::general(v);
        if (significant(shown) != significant(text) || std::strtof(shown.c_str(), nullptr) != v) {
            if (++wrong <= 5) ADD_FAILURE() << shown << " for " << text;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Files and command lines: the C form, also while the process runs in a decimal-comma locale.
TEST_F(NumText, ParsesTheCFormInEveryLocale) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0.5", true, 0.5},    {"-3", true, -3.0},    {"+2", true, 2.0},       {"1e-3", true, 0.001},
        {"1E+09", true, 1e9},  {".25", true, 0.25},   {"6.", true, 6.0},       {"0,5", false, 0.0},
        {"", false, 0.0},      {" 1", false, 0.0},    {"1 ", false, 0.0},      {"1e", false, 0.0},
        {"abc", false, 0.0},   {"inf", false, 0.0},   {"nan", false, 0.0},     {"0x10", false, 0.0},
        {"1e999", false, 0.0}, {"1.2.3", false, 0.0}, {"1,234.5", false, 0.0},
    };
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    for (const char* locale : {"C", comma}) {
        if (!locale) continue;
        std::setlocale(LC_NUMERIC, locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " '" + c.text + "'");
            double v = -42.0;
            EXPECT_EQ(nt::parseNumber(c.text, v), c.ok);
            EXPECT_EQ(v, c.ok ? c.value : -42.0) << "a refused token leaves the value alone";
        }
        EXPECT_EQ(nt::general(12.5f, nt::cForm()), "12.5");
        EXPECT_EQ(nt::grouped(1234.5, 2, nt::cForm()), "1234.50");
    }
    std::setlocale(LC_NUMERIC, "C");
    if (!comma) GTEST_SKIP() << "no decimal-comma locale here (scripts/setup generates de_DE.UTF-8)";
}
