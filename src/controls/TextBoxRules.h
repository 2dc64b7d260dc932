#pragma once

#include <QString>

// The rules of a text box's input type (its Use code), apart from any widget: which codes are
// accepted, how the value is shown on leaving the box, how Page Up / Page Down step it, which
// typed characters pass and when the box may be left.
//
// Codes: "C" currency, "C4" currency with up to four decimals, "C%" currency or a percentage,
// "Q<n>" a number with n decimals, "M<n>" a number with as many decimals as typed up to n (n
// absent: no maximum), "N..." a number ("NO": digits only), "R..." a text whose last digits step,
// "T..." text, "" a plain box. A trailing "+" forbids negative values.
namespace controls::textrules {

struct UseParse {
    bool accepted = false;
    QString stored;          // upper case, without the trailing "+"
    bool noNegative = false; // set by a trailing "+", even when the code is refused
};
UseParse parseUse(const QString &code);

// The text shown once the box is left or set from code.
QString formatDisplay(const QString &use, const QString &text, const QString &curFormat);

struct Step {
    bool changed = false;   // the text was replaced
    QString text;           // the new text when changed
    bool beep = false;      // a negative value was refused
    bool swallowKey = false; // the key goes no further
};
Step step(const QString &use, bool noNegative, const QString &text, bool pageUp, const QString &curFormat);

struct KeyVerdict {
    int charCode = 0; // 0 when refused or swallowed
    bool beep = false;
};
KeyVerdict filterKey(const QString &use, bool noNegative, bool noReturnTab, int charCode);

// True when the box may be left with this text.
bool validate(const QString &use, bool noValidate, const QString &text);

} // namespace controls::textrules
