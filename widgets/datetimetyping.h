#pragma once

class QDateTimeEdit;

// Lets a date or time picker take typed digits wherever the caret lands.
// Home, End and a plain click leave Qt's picker with a bare caret (before a
// leading blank, after the last section, inside a full section), where typed
// digits are refused. With this, Home selects the first section, End the last
// section that takes digits, and a click the section under the caret, so that
// digits typed next replace that section and move on to the next one as the
// picker does after Tab. Shift with Home or End and dragged selections are
// left alone.
void SelectSectionsOnJump(QDateTimeEdit* picker);
