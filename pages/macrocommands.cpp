#include "pages/macrocommands.h"

#include "engine/plugins/macrohost.h"

int MacroCommandSlot(QStringView itemText) {
    const qsizetype n = itemText.size();
    if (n < 4 || itemText[n - 1] != u')' || itemText[n - 3] != u'/' || itemText[n - 4] != u'(')
        return -1;
    return MacroHost::MacroLetterSlot(itemText[n - 2]);
}
