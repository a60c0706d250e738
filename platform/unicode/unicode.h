// Unicode services used for name checks and conversions: NFC normalization,
// East Asian Width, Shift-JIS (CP932) displayability and ASCII case tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Returns the NFC form of `text`. Text that cannot be normalized (for
// example a lone surrogate the normalizer rejects) is returned unchanged.
std::u16string DivuNormalize(std::u16string_view text);

// True when the code point that starts at unit `index` has East Asian Width
// F or W, or A when `wide` is set. A surrogate pair is one code point; a lone
// surrogate or an index past the end is not full width.
bool DivuIsFullWidth(std::u16string_view text, std::size_t index, bool wide);

// True when `unit` survives a round trip UTF-16 -> CP932 -> UTF-16.
bool IsSjisDisplayable(char16_t unit);

// ASCII-only case tests: true only for A-Z and a-z respectively.
bool IsCharUpperW(char16_t unit);
bool IsCharLowerW(char16_t unit);
