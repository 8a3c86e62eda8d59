// form.h - entry forms with picture fields.
//
// A picture gives, position by position, the characters a field accepts:
//   "U"  a letter or a blank; letters are turned into upper case
//   "Y"  Y or N, either case, turned into upper case
//   "%"  a digit or a blank
//   "W"  a file-name character: anything but a blank, '"' and ;,=+<>|/[]
//        ("*" and "?" are accepted)
//   "P"  a path character: a file-name character but no wild card ("*", "?")
//   "<chars>" one position that accepts exactly the characters between the brackets
//   ("<- >": a minus or a blank)
// So "WWWWWWWWWWWW<- >" is a field of 13 positions. A key the picture does not accept
// is refused where it is typed, with a beep (see setFormBeep).
//
// Keys: printable characters are typed over the cursor position and the cursor moves
// on; Left/Right/Home/End move inside the field; Backspace blanks the position before
// the cursor, Delete pulls the rest of the field left; Enter, Tab and Down go to the
// next field; Shift-Tab and Up go to the previous one (both wrap); Enter on the last
// field, or Ctrl-Enter on any, accepts the form; Escape puts every field back as it
// was when the form started and cancels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace ui {

struct FormField {
    int row = 0, column = 0;  // inner position in the form's window
    std::string picture;
    std::string text;         // in: the initial text; out: the edited text. Always
                              // padded or cut to the picture's length.
};

// Number of positions of a picture; -1 when it is malformed (an unclosed "<").
int pictureLength(const std::string& picture);

// Whether position pos of the picture accepts the character; *stored is the character
// to store (upper-cased for U and Y). False for positions outside the picture.
bool pictureAccepts(const std::string& picture, int pos, uint8_t ch, uint8_t* stored);

// Runs the form in the window, fields shown in fieldAttr, the cursor first in field
// firstField (0 when outside the fields). 0 accepted, -1 Escape (every field text back
// to its value when this call started). The cursor shows (Normal) while the form runs
// and gets its earlier shape back at the end.
int runForm(const Window& w, std::vector<FormField>& fields, uint8_t fieldAttr,
            int firstField = 0);

// A question of one line: a window of 3 rows by `columns` centred on the screen (single
// border and shadow, in attr), the prompt from column 1 and one field at `column` with the
// picture and the initial text, shown in fieldAttr. 0 and *text the accepted text, or -1
// after Escape; the window is closed either way.
int askOneLine(int columns, uint8_t attr, const char* prompt, int column, const std::string& picture,
               const std::string& initial, uint8_t fieldAttr, std::string* text);

// The refusal sound of forms (default: the terminal bell). The program installs its
// own beep here.
void setFormBeep(std::function<void()> beep);

// Sounds the refusal beep of the kit (forms, lists).
void refuseBeep();

}  // namespace ui
