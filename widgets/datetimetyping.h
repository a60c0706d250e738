#pragma once

class QDateTimeEdit;

// Lets a date or time picker take dates and times typed as digits, with or
// without their separators, wherever the caret lands.
//
// Home, End and a plain click leave Qt's picker with a bare caret (before a
// leading blank, after the last section, inside a full section), where typed
// digits are refused. With this, Home selects the first section, End the last
// section that takes digits, and a click the section under the caret, so that
// digits typed next replace that section and move on to the next one as the
// picker does after Tab. Shift with Home or End and dragged selections are
// left alone.
//
// The picker moves on by itself once a section can take no more digits
// ("2024" of a year, "2" of a month); the separator typed after it ("/",
// ":") or Right would move it once more and the next digits would land one
// section too far. A separator or Right typed right after such a move is
// taken as that move and does nothing more, so "2024/2/29" and "20240229",
// "9:05:07" and "090507" give the same value.
void EnableSectionTyping(QDateTimeEdit* picker);
