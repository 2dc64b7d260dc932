#include "import/readers/TextFileProblem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace text_file_problem_tests {

QByteArray widened(const QByteArray &text, int width, bool bigEndian)
{
    QByteArray out;
    for (const char c : text) {
        QByteArray unit(width, '\0');
        unit[bigEndian ? width - 1 : 0] = c;
        out += unit;
    }
    return out;
}

// What the start of a file is called: text of a wider encoding by where its zero bytes sit, and a
// file of scattered zero bytes (a program, a picture) no text at all.
TEST(TextFileProblem, NamesWideTextByItsZerosAndCallsOtherZerosNoText)
{
    const QByteArray line("DATE,LINENO,EVENT\r\n01/03/2024,1,HEAT\r\n");
    QByteArray program("\x7F" "ELF\x02\x01\x01", 7);
    for (int i = 0; i < 60; ++i)
        program += QByteArray("\0\0\x3E\0\x01\0\0\0\x40\x10\0\0\0\0\0\0", 16);
    const struct {
        const char *name;
        QByteArray start;
        const char *says; // empty: readable
    } cases[] = {
        {"plain text", line, ""},
        {"text with a stray zero", line + QByteArray(1, '\0') + line, ""},
        {"UTF-16 without a mark", widened(line, 2, false), "is UTF-16 text"},
        {"UTF-16 big-endian without a mark", widened(line, 2, true), "is UTF-16 text"},
        {"UTF-32 without a mark", widened(line, 4, false), "is UTF-32 text"},
        {"UTF-32 big-endian without a mark", widened(line, 4, true), "is UTF-32 text"},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE") + widened(line, 2, false), "is UTF-16 text"},
        {"a program", program, "is not a text file"},
    };
    const testsupport::ScratchDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = import::readers::textFileProblem(dir.write(QStringLiteral("start.csv"), c.start));
        if (*c.says == '\0')
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(QLatin1String(c.says))) << problem.toStdString();
    }
}

} // namespace text_file_problem_tests
