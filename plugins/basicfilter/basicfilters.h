// The fourteen basic filters. Each takes the parameter block of a filter call
// and returns the new text of its name field; only the fields name, options
// and delimiters are read.
#pragma once

#include "kaldroplugin.h"

#include <string>

namespace basicfilter {

std::u16string FilterLowerCase(const FILPLUGINPARAM& param);
std::u16string FilterUpperCase(const FILPLUGINPARAM& param);
std::u16string FilterSwapCase(const FILPLUGINPARAM& param);
std::u16string FilterCapitalizeLower(const FILPLUGINPARAM& param);
std::u16string FilterCapitalize(const FILPLUGINPARAM& param);
std::u16string FilterToHalfWidth(const FILPLUGINPARAM& param);
std::u16string FilterToFullWidth(const FILPLUGINPARAM& param);
std::u16string FilterSwapWidth(const FILPLUGINPARAM& param);
std::u16string FilterToKatakana(const FILPLUGINPARAM& param);
std::u16string FilterToHiragana(const FILPLUGINPARAM& param);
std::u16string FilterSwapKana(const FILPLUGINPARAM& param);
std::u16string FilterTrimLeft(const FILPLUGINPARAM& param);
std::u16string FilterTrimRight(const FILPLUGINPARAM& param);
std::u16string FilterSqueezeBlanks(const FILPLUGINPARAM& param);

} // namespace basicfilter
