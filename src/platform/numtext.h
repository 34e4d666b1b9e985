// Numbers as the player reads them: grouped with a fixed count of decimals ("1,234.5"), and the plain
// shortest form of a float ("12.5"). And numbers as files and command lines hold them: one form in
// every locale ("0.5", never "0,5").
#pragma once

#include <string>
#include <string_view>

namespace resort::numtext {

struct Separators {
    std::string thousands = ",";
    std::string grouping = "\3";  // group sizes from the right, as in std::lconv; the last one repeats
    std::string point = ".";
};
// The current C locale's (LC_NUMERIC) separators, or the defaults above when the locale groups nothing.
Separators localeSeparators();

// Grouped digits with exactly `decimals` decimals (0 to 15), in the given separators (by default the
// locale's).
// Rounds halves away from zero on the decimal the value stands for: a double's shortest round-trip text;
// a float's exact value when it has at most 9 significant digits (1234567.25f), else the float's own
// shortest text (1.15f reads as 1.15). A result that rounds to zero has no minus sign.
std::string grouped(double value, int decimals, const Separators& separators);
std::string grouped(float value, int decimals, const Separators& separators);
inline std::string grouped(double value, int decimals) {
    return grouped(value, decimals, localeSeparators());
}
inline std::string grouped(float value, int decimals) {
    return grouped(value, decimals, localeSeparators());
}

inline std::string n0(double value) {
    return grouped(value, 0);
}
inline std::string n1(double value) {
    return grouped(value, 1);
}
inline std::string n0(float value) {
    return grouped(value, 0);
}
inline std::string n1(float value) {
    return grouped(value, 1);
}

// The shortest text that reads back as the same float, without grouping: 1500, 12.5, 0.1, and
// exponent form below 1E-04 and from 1E+09 up (1E+09, 1.5E-05). The decimal point follows grouped().
// Not-a-number and infinities read "NaN", "Infinity", "-Infinity"; negative zero reads "0".
std::string general(float value, const Separators& separators);
inline std::string general(float value) {
    return general(value, localeSeparators());
}

// Files, command lines and logs: a '.' point and no grouping, whatever the player's locale.
Separators cForm();

// Reads a whole token in the C form ("0.5", "-3", "1e-3", "1E+09"), whatever the process's locale.
// False for an empty token, anything left over, a value out of the double's range, "inf", "nan" and
// hexadecimal forms.
bool parseNumber(std::string_view text, double& out);

}  // namespace resort::numtext
