// The open-file dialogs of the import file types.
#include "import/ImportFileChoice.h"
#include "vb/VbError.h"
#include "veyshared/FileDialogService.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A scripted service stands in for the real open-file dialogs: a test queues the answers
// beforehand, and each request is kept for inspection afterwards. The shared pointer stays in the
// fixture so that the test can reach the same object the import code talks to.
class ImportFileChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { vey::setFileDialogService(dialogs); }
    // The service is set for the whole program, so a fresh one goes in here; otherwise queued
    // answers and recorded requests would leak into the next test.
    void TearDown() override { vey::setFileDialogService(std::make_shared<vey::ScriptedFileDialogService>()); }
    std::shared_ptr<vey::ScriptedFileDialogService> dialogs = std::make_shared<vey::ScriptedFileDialogService>();
};

TEST_F(ImportFileChoiceTest, TitlesAndFilters)
{
    // A filter is a row of label and pattern pairs split by "|". For code 3 the extra patterns
    // join the others in one entry, giving "JVR*.EXE;*.DAT;*.QDZ;*.QDF"; without them the same
    // code offers two entries, one for each pattern. For code 23 the milk flag changes the filter
    // but not the title.
    const struct {
        std::int32_t code;
        bool milk;
        const char *extra;
        const char *title;
        const char *filter;
    } cases[] = {
        {3, false, "*.QDZ;*.QDF", "Find JVR File", "JVR Files (JVR*.EXE/.DAT)|JVR*.EXE;*.DAT;*.QDZ;*.QDF"},
        {3, false, "", "Find JVR File", "JVR Extract File (JVR*.EXE)|JVR*.EXE|JVR Data File (.DAT)|*.DAT"},
        {10, false, "*.QDZ", "Find Event Data File", "Event Data (.CSV)|*.CSV"}, // extra filter ignored
        {23, true, "", "Find Fabdec Milk Data File", "Fabdec File (MILK*.TXT)|*.TXT"},
        {23, false, "", "Find Fabdec Milk Data File", "Fabdec File (ICBA.DAT)|ICBA.DAT"},
        {1001, false, "", "Find Veyro Data File", "Veyro Dataset (*.QDF)|*.QDF|Veyro Data Archive (.QDZ)|*.QDZ"},
        {31, false, "", "Find Mobile Data File", "Mobile File (Usage.CSV)|Usage.CSV"},
    };
    for (const auto &c : cases) {
        import::ImportFileDialogKind kind;
        // An assertion that stops the test, because the checks below read the kind this call fills
        // in.
        ASSERT_TRUE(import::ImportFileDialogFor(c.code, c.milk, QString::fromLatin1(c.extra), kind)) << c.code;
        EXPECT_EQ(kind.title, QString::fromLatin1(c.title)) << c.code;
        EXPECT_EQ(kind.filter, QString::fromLatin1(c.filter)) << c.code;
    }
}

TEST_F(ImportFileChoiceTest, ImportModesWithoutADialogAreRefused)
{
    for (std::int32_t code : {1, 2, 11, 16, 27, 39, 44, 0, 5000}) {
        try {
            import::SelectImportFileName(nullptr, code, {}, {}, false, false, false, {});
            // Reached only when no error is thrown for the code; the number printed tells which
            // one of the list it was.
            ADD_FAILURE() << code;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), import::kUnknownFileTypeError);
            EXPECT_EQ(error.source(), QStringLiteral("SelectImportFileName"));
            EXPECT_EQ(error.description(), QStringLiteral("Unknown File Type supplied"));
        }
    }
    // The refusal has to come before the dialog service is asked, so no request may be recorded
    // for these codes.
    EXPECT_TRUE(dialogs->requests().empty());
}

TEST_F(ImportFileChoiceTest, ResultsOfSingleAndMultipleChoice)
{
    // Two chosen files come back as their folder followed by the bare names, with a null character
    // between the parts.
    dialogs->queueAnswer(QStringList{QStringLiteral("/in/a.csv"), QStringLiteral("/in/b.csv")});
    EXPECT_EQ(import::SelectImportFileName(nullptr, 10, QStringLiteral("/in"), {}, false, false, true, {}),
              QStringLiteral("/in") + QChar(0) + QStringLiteral("a.csv") + QChar(0) + QStringLiteral("b.csv"));
    EXPECT_EQ(dialogs->requests().back().kind, vey::FileDialogRequest::Kind::OpenMany);
    EXPECT_EQ(dialogs->requests().back().initialFolder, QStringLiteral("/in"));

    // The same call with one file chosen gives its plain path, with no null character in it, so a
    // caller has to handle both forms.
    dialogs->queueAnswer(QStringLiteral("/in/a.csv"));
    EXPECT_EQ(import::SelectImportFileName(nullptr, 10, {}, {}, false, false, true, {}), QStringLiteral("/in/a.csv"));
    EXPECT_FALSE(dialogs->requests().back().initialFolder.isEmpty()); // the program folder

    // A cancelled dialog yields an empty string and no error.
    dialogs->queueCancel();
    EXPECT_TRUE(import::SelectImportFileName(nullptr, 10, {}, {}, false, false, true, {}).isEmpty());
}

} // namespace
