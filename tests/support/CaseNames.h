#pragma once

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>

namespace testsupport {

// One piece of a parameterised case as the test list shows it: a text, a number, a truth value or
// a date.
class CasePart {
public:
    CasePart(const char *text) : text_(text ? QString::fromUtf8(text) : QStringLiteral("null")) {}
    CasePart(const std::string &text) : text_(QString::fromStdString(text)) {}
    CasePart(const QString &text) : text_(text) {}
    CasePart(bool value) : text_(value ? QStringLiteral("true") : QStringLiteral("false")) {}
    CasePart(int value) : text_(QString::number(value)) {}
    CasePart(long value) : text_(QString::number(value)) {}
    CasePart(long long value) : text_(QString::number(value)) {}
    CasePart(double value) : text_(QString::number(value)) {}
    CasePart(const QDate &date) : text_(date.toString(Qt::ISODate)) {}

    const QString &text() const { return text_; }

private:
    QString text_;
};

// Prints a case as the parts that tell it from its neighbours, separated by spaces (a blank text
// as ""). A case type's PrintTo, beside the type, calls it, so that the test list shows
// `GetParam() = B* 1` and not the case's bytes:
//   void PrintTo(const LikeCase &c, std::ostream *os) { testsupport::printCase(os, {c.text, c.pattern}); }
void printCase(std::ostream *os, std::initializer_list<CasePart> parts);

// The case's printed form as a test name: each character a name cannot hold spelt as a word
// ("*" Star, "?" Any, "." Dot, ...) or made '_', then the case's index, which keeps names apart.
std::string caseName(std::size_t index, const std::string &printed);

// INSTANTIATE_TEST_SUITE_P's name generator: each case named after its printed form.
struct PrintedCaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return caseName(info.index, ::testing::PrintToString(info.param));
    }
};

} // namespace testsupport
