#pragma once

#include <cstddef>
#include <cstdint>

// Number <-> text conversions shared by the device stream, the telemetry
// record, the settings file and the panel. They never depend on the user's
// locale: the decimal point is always ".".

// Longest text formatFixed can produce for a finite double with up to six
// decimals: sign, 309 integer digits, point, six decimals.
inline constexpr std::size_t kMaxFixedTextLength = 1 + 309 + 1 + 6;

// Writes `value` as C's "%.<decimals>f" would ("inf", "-nan" and so on
// included) into [out, end) and returns the position after the last
// character written, or nullptr when the text does not fit. No NUL is added.
char* formatFixed(double value, int decimals, char* out, char* end);

// Reads a decimal number the way C's atof does in the "C" locale: leading
// white space, optional sign, digits with "." as decimal point, optional
// exponent, hexadecimal, infinity and not-a-number words; stops at the first
// byte that does not fit; 0.0 when nothing converts. `text` is NUL-terminated.
double parseDecimal(const char* text);
// The same for a text whose NUL is at text[length]; faster for the plain
// "-12.5" shape that the device sends.
double parseDecimal(const char* text, std::size_t length);

// Reads an integer the way C's atoi does: leading white space, optional sign,
// the longest run of decimal digits; 0 when there are none. Values beyond
// the 32-bit range saturate instead of wrapping.
std::int32_t parseInteger(const char* text);
