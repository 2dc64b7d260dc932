#include "import/EventsCsvFile.h"
#include "import/readers/TextFileProblem.h"
#include "import/readers/TextLines.h"
#include "support/AnotherAccount.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A pipe chosen as the file to read (an events file, an extract) is refused at once by the readers,
// named for what it is, never waited on for a writer; a link the user chose to a plain file is read
// through. Each reading runs in a process of its own, ended should it ever wait.
TEST(TextFileProblem, APipeChosenIsRefusedAtOnceAndALinkChosenIsRead)
{
    const testsupport::ScratchDir dir;
    const QString pipe = dir.path(QStringLiteral("events.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const QByteArray text("DATE,LINENO,EVENT\r\n01/03/2024,1,HEAT\r\n");
    const QString link = dir.path(QStringLiteral("chosen.csv"));
    ASSERT_TRUE(QFile::link(dir.write(QStringLiteral("real.csv"), text), link));
    const auto read = [](const QString &path) {
        return testsupport::runAsThisAccount([&path] {
            ::alarm(20); // a reading that waits on the pipe ends here
            QString problem;
            const std::optional<import::EventsCsvFile> events = import::readEventsCsvFile(path, problem);
            const std::optional<QByteArray> bytes = import::readers::fileBytes(path);
            return import::readers::textFileProblem(path).toUtf8() + '|' + problem.toUtf8() + '|' +
                   (events ? "events" : "no events") + '|' + (bytes ? *bytes : QByteArray("no bytes"));
        });
    };
    EXPECT_EQ(read(pipe), "cannot be read (it is a pipe, not a plain file)|The file cannot be read (it is a pipe, not a "
                          "plain file).|no events|no bytes");
    EXPECT_EQ(read(link), "||events|" + text);
}

} // namespace text_file_problem_tests
