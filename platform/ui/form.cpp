// form.cpp - picture fields and the entry-form loop.
#include "platform/ui/form.h"

#include <cctype>
#include <cstring>

#include "platform/ui/keys.h"
#include "platform/ui/terminal.h"

namespace ui {
namespace {

// Empty until setFormBeep installs an action; refuseBeep falls back to the terminal bell while it
// is empty.
std::function<void()> formBeep;

// The picture's positions as their texts: "U", "Y", "%", "W", "P" or "<chars>".
std::vector<std::string> positions(const std::string& picture, bool* ok) {
    std::vector<std::string> result;
    *ok = true;
    // Each position is either one character of the picture or a whole bracket group, so "WW<- >"
    // gives "W", "W", "<- >": three positions.
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == '<') {
            size_t end = picture.find('>', i + 1);
            // "<- >" and similar: a ">" right after "<" would be an empty set.
            if (end == std::string::npos) {
                *ok = false;
                return {};
            }
            result.push_back(picture.substr(i, end - i + 1));
            // The loop's ++i then steps past the closing ">".
            i = end;
        } else {
            result.push_back(picture.substr(i, 1));
        }
    }
    return result;
}

bool fileNameChar(uint8_t ch) {
    // Control bytes, the blank and DEL are refused, and bytes above 0x7F pass. Refusing 0 here
    // also keeps strchr from matching the string's terminator.
    if (ch <= 0x20 || ch == 0x7F) return false;
    return std::strchr("\";,=+<>|/[]", ch) == nullptr;
}

}  // namespace

int pictureLength(const std::string& picture) {
    bool ok = false;
    std::vector<std::string> p = positions(picture, &ok);
    return ok ? static_cast<int>(p.size()) : -1;
}

bool pictureAccepts(const std::string& picture, int pos, uint8_t ch, uint8_t* stored) {
    bool ok = false;
    std::vector<std::string> p = positions(picture, &ok);
    // A malformed picture refuses every character, because its length is -1.
    if (!ok || pos < 0 || pos >= static_cast<int>(p.size())) return false;
    const std::string& kind = p[pos];
    uint8_t upper = static_cast<uint8_t>(std::toupper(ch));
    bool accept = false;
    uint8_t out = ch;
    if (kind == "U") {
        accept = ch == ' ' || std::isalpha(ch);
        out = upper;
    } else if (kind == "Y") {
        accept = upper == 'Y' || upper == 'N';
        out = upper;
    } else if (kind == "%") {
        accept = ch == ' ' || std::isdigit(ch);
    } else if (kind == "W") {
        accept = fileNameChar(ch);
    } else if (kind == "P") {
        accept = fileNameChar(ch) && ch != '*' && ch != '?';
    } else if (kind.size() >= 2 && kind[0] == '<') {
        // The search starts after "<" and must end before the closing ">", so for "<- >" (size 4)
        // '-' at 1 and ' ' at 2 are accepted and '>' at 3 is not.
        accept = ch != 0 && kind.find(static_cast<char>(ch), 1) < kind.size() - 1;
    } else {
        // Any other position accepts only its own character, stored unchanged.
        accept = ch == static_cast<uint8_t>(kind[0]);  // a literal position
    }
    // stored may be null, and it is written only when the character is accepted.
    if (accept && stored) *stored = out;
    return accept;
}

void setFormBeep(std::function<void()> beep) { formBeep = std::move(beep); }

void refuseBeep() {
    if (formBeep)
        formBeep();
    else
        bell();
}

int runForm(const Window& w, std::vector<FormField>& fields, uint8_t fieldAttr,
            int firstField) {
    int count = static_cast<int>(fields.size());
    // With no fields the form returns accepted at once, without drawing or touching the cursor.
    if (count == 0) return 0;
    std::vector<std::string> initial;
    for (FormField& f : fields) {
        int length = pictureLength(f.picture);
        // A malformed picture gives the field width 0, so every printable key on it is refused.
        f.text.resize(static_cast<size_t>(length < 0 ? 0 : length), ' ');
        // The snapshot is taken after padding, so Escape restores the padded texts.
        initial.push_back(f.text);
    }
    auto draw = [&](const FormField& f) {
        putTextN(screenRow(w, f.row), screenColumn(w, f.column), fieldAttr, f.text.c_str(),
                 static_cast<int>(f.text.size()));
    };
    for (const FormField& f : fields) draw(f);
    CursorShape oldShape = cursorShape();
    setCursorShape(CursorShape::Normal);
    // A firstField outside the fields starts the cursor in field 0.
    int current = firstField >= 0 && firstField < count ? firstField : 0;
    int pos = 0, result = 0;
    for (;;) {
        FormField& f = fields[current];
        int width = static_cast<int>(f.text.size());
        // Clamps the cursor to the field's last position, for example after moving from a wider
        // field.
        if (pos >= width) pos = width > 0 ? width - 1 : 0;
        setCursorPosition(screenRow(w, f.row), screenColumn(w, f.column + pos));
        uint16_t key = getKey();
        uint8_t ch = keyChar(key);
        if (key == KeyEscape) {
            for (int i = 0; i < count; ++i) {
                fields[i].text = initial[i];
                draw(fields[i]);
            }
            result = -1;
            break;
        }
        // Escape is handled first. Ctrl-Enter accepts from any field, but Enter accepts only from
        // the last one and otherwise moves on below.
        if (key == KeyCtrlEnter || (key == KeyEnter && current == count - 1)) break;
        if (key == KeyEnter || key == KeyTab || key == KeyDown) {
            // Moving to another field always puts the cursor at its first position, and both
            // directions wrap.
            current = (current + 1) % count;
            pos = 0;
        } else if (key == KeyShiftTab || key == KeyUp) {
            current = (current + count - 1) % count;
            pos = 0;
        } else if (key == KeyLeft) {
            if (pos > 0) --pos;
        } else if (key == KeyRight) {
            if (pos < width - 1) ++pos;
        } else if (key == KeyHome) {
            pos = 0;
        } else if (key == KeyEnd) {
            pos = width - 1;
        } else if (key == KeyBackspace) {
            if (pos > 0) {
                --pos;
                f.text[pos] = ' ';
                draw(f);
            }
        } else if (key == KeyDelete) {
            if (width > 0) {
                // Erasing at the cursor and appending a blank keeps the text exactly the field's
                // width.
                f.text.erase(static_cast<size_t>(pos), 1);
                f.text.push_back(' ');
                draw(f);
            }
        } else if (ch >= 0x20 && ch != 0x7F) {
            uint8_t stored = 0;
            if (width > 0 && pictureAccepts(f.picture, pos, ch, &stored)) {
                f.text[pos] = static_cast<char>(stored);
                draw(f);
                // Typing in the last position leaves the cursor there, so further keys overwrite
                // it.
                if (pos < width - 1) ++pos;
            } else {
                refuseBeep();
            }
        } else {
            refuseBeep();
        }
    }
    // The shape comes back on both accept and Escape.
    setCursorShape(oldShape);
    return result;
}

int askOneLine(int columns, uint8_t attr, const char* prompt, int column, const std::string& picture,
               const std::string& initial, uint8_t fieldAttr, std::string* text) {
    Window w = openCentredWindow(3, columns, Border::Single, attr, attr);
    addShadow(w);
    windowText(w, 0, 1, attr, prompt);
    std::vector<FormField> fields(1);
    fields[0].row = 0;
    fields[0].column = column;
    fields[0].picture = picture;
    fields[0].text = initial;
    const int accepted = runForm(w, fields, fieldAttr);
    // The window is closed before the text is copied, and the text is copied only on accept.
    closeWindowsTo(w);
    if (accepted == 0) *text = fields[0].text;
    // runForm returns only 0 or -1, so this folds its result into the same two values.
    return accepted == 0 ? 0 : -1;
}

}  // namespace ui
