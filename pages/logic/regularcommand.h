#pragma once

// The command text of the Regular-expression page: a substitution
// ("s/search/replacement/options") or a transliteration
// ("tr/list/list/options"). Its shape check, the change between the two
// commands, and the insertion of ready-made parts into one of its fields.
// The shape check and the insertion split the text alike: a backslash
// before a backslash or before a slash makes that character text, not a
// separator ("s/a\/b/c/" searches "a\/b").

#include <QString>

// The command a text begins with.
enum class RegularCommand { None, Substitute, Transliterate };

// The fields of a command text. A text without a "/" where a field would
// end leaves that field empty and keeps the text for the fields after it.
struct RegularFields {
    QString command;
    QString search;
    QString replacement;
    QString options;
    bool operator==(const RegularFields&) const = default;
};

// The field a part goes into (the part tree's slots).
enum RegularSlot : int { RegularSlotSearch = 0, RegularSlotReplacement = 1, RegularSlotOptions = 2 };

// The text with every escaped backslash and then every escaped slash
// written as a backslash and "_": the separators are the slashes left.
// The result has the same length as the text.
QString RegularMaskEscapes(const QString& text);

// Whether the text has the shape of a command: "s" or "tr", a non-empty
// search field, a replacement field and an options field, with exactly
// three separators.
bool RegularShapeOk(const QString& text);

// The command the text begins with ("s/" or "tr/").
RegularCommand RegularCommandOf(const QString& text);

// The text with its command changed into "s" (substitute) or "tr": an
// empty text becomes the prefix and "//"; a text without "/" the prefix,
// the text and "//"; a leading "/", "s/" or "tr/" is replaced by the
// prefix; any other text gets the prefix in front.
QString RegularChangeCommand(const QString& text, bool substitute);

// The text cut into its fields, escape-aware, from the left.
RegularFields RegularSplit(const QString& text);

// The text with `part` appended to the field of `slot` (a slot outside
// 0 to 2 counts as the search field), rebuilt as command, "/", search,
// "/", replacement, "/", options.
QString RegularInsertPart(const QString& text, const QString& part, int slot);

// The part of a tree node's text: up to its first blank (a description
// may follow it).
QString RegularPartText(const QString& nodeText);

// The regular-expression library's message for a command that it cannot
// compile ("" when it compiles). substitute: the command goes to the
// substitution, else to the transliteration.
QString RegularCommandError(const QString& command, bool substitute);
