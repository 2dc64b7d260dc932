/*
 * Tests how library versions are verified, how library classes are created by file and class name,
 * and how new instances receive the program-wide objects. Each test installs its own class
 * registry as the host and can add fake classes to it, so no real library file has to be loaded. A
 * failed verification shows a message and throws ProgramEnd, which the fixture's verify turns into
 * the message text. A failed class load shows a message too, but raises a VbError.
 */
#include "support/ScriptedProgramFixture.h"

#include "appcore/DLLFunctions.h"
#include "appcore/LibraryClassRegistry.h"
#include "support/TestSupport.h"
#include "vb/VbError.h"
#include "veyaccounts/CAccFunctions.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/Identify.h"
#include "veyshared/PublicFunctions.h"

namespace {

// Stands in for a library's Identify class, through which VerifyDLL learns the version to compare.
class FakeIdentify : public vey::Identify {
public:
    explicit FakeIdentify(QString version) : m_version(std::move(version)) {}
    QString version() const override { return m_version; }

private:
    QString m_version;
};

// Records the hand-over calls it receives.
class SpyObject : public vey::LibraryObject {
public:
    void SetEmployeeList(std::shared_ptr<vey::LibraryObject> list) override
    {
        // Counts the call, then passes the list on, so the object still behaves like an ordinary
        // LibraryObject.
        ++employeeListCalls;
        LibraryObject::SetEmployeeList(std::move(list));
    }
    int employeeListCalls = 0;
};

class DLLFunctionsTest : public ScriptedProgramTest {
protected:
    // Members are initialised before this body runs, so registry is ready although it is declared
    // further down. The former host is kept and put back by the destructor, since the host is
    // shared by the whole process.
    DLLFunctionsTest() { previousHost = app::setLibraryClassHost(registry); }
    ~DLLFunctionsTest() override { app::setLibraryClassHost(previousHost); }

    void libraryVersion(const QString &file, const QString &version)
    {
        // The lambda holds its own copy of the version and makes a new object for each request.
        // The version table registers the same file again for every case, so a later add has to
        // replace the earlier one.
        registry->add(file, QStringLiteral("Identify"), [version] { return std::make_shared<FakeIdentify>(version); });
    }

    // Runs VerifyDLL and gives back the message it showed ("" when it passed).
    QString verify(const QString &file, const QString &required)
    {
        // Cleared before the call and not after it, so the first prompt belongs to this check and
        // tests can still look at its buttons and title.
        messages->clear();
        QString folder = QStringLiteral("/opt/jvr");
        try {
            app::VerifyDLL(folder, file, required);
        } catch (const vb::ProgramEnd &) {
            // The fallback text keeps an end of the program without any message apart from a pass,
            // which gives "".
            return messages->prompts().value(0, QStringLiteral("<no message>"));
        }
        // VerifyDLL changes the caller's folder, adding the closing slash: "/opt/jvr" becomes
        // "/opt/jvr/".
        EXPECT_EQ(folder, QStringLiteral("/opt/jvr/"));
        return {};
    }

    std::shared_ptr<app::LibraryClassRegistry> registry = app::createProgramLibraryClasses();
    std::shared_ptr<app::LibraryClassHost> previousHost;
};

TEST_F(DLLFunctionsTest, VersionCheckComparesPartsAsNumbers)
{
    struct Case {
        const char *library;
        const char *required;
        const char *expectedPrefix; // "" when accepted
    } cases[] = {
        {"11.5.000", "11.5.000", ""},
        {"11.5.0", "11.5.000", ""},
        {"011.05.0", "11.5.000", ""},
        {"11.5", "11.5.000", "Error 5537: VeyAnimals.dll version error: Program requires V11.5.000, VeyAnimals.dll is V11.5!"},
        {"11.5.0.0", "11.5.000", "Error 5537: VeyAnimals.dll version error: Program requires V11.5.000, VeyAnimals.dll is V11.5.0.0!"},
        {"11.6.000", "11.5.000", "Error 5537:"},
        {"2.0", "", ""},
        {"11.x.000", "11.5.000", "Error 13: Type mismatch"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.library);
        libraryVersion(QStringLiteral("VeyAnimals.dll"), QString::fromLatin1(c.library));
        const QString shown = verify(QStringLiteral("VeyAnimals.dll"), QString::fromLatin1(c.required));
        const QString prefix = QString::fromLatin1(c.expectedPrefix);
        // Every string starts with an empty prefix, so an accepted version needs its own check for
        // no message at all.
        if (prefix.isEmpty())
            EXPECT_EQ(shown, QString());
        else
            EXPECT_TRUE(shown.startsWith(prefix)) << shown.toStdString();
    }
}

TEST_F(DLLFunctionsTest, VersionErrorNamesTheRemedyAfterABlankLine)
{
    libraryVersion(QStringLiteral("VeyLinks.dll"), QStringLiteral("11.5"));
    EXPECT_EQ(verify(QStringLiteral("VeyLinks.dll"), QStringLiteral("11.5.000")),
              QStringLiteral("Error 5537: VeyLinks.dll version error: Program requires V11.5.000, VeyLinks.dll is V11.5!"
                             "\n\nYou will need to reinstall the program."));
    EXPECT_EQ(messages->shown()[0].buttons, 0);
    EXPECT_EQ(messages->shown()[0].title, QString());
}

TEST_F(DLLFunctionsTest, MissingClassCreatorFailsFirstWhateverTheLibraries)
{
    registry->setPresent(false);
    EXPECT_EQ(verify(QStringLiteral("VeyShared.dll"), QStringLiteral("11.5.000")),
              QStringLiteral("Error 5535: DirectCom.dll missing, you may need to reinstall"));
}

TEST_F(DLLFunctionsTest, MissingLibraryIsReportedWithTheCreatorsReason)
{
    // The library was not added, so its Identify cannot be created. Only the two ends of the
    // message are compared, as the reason between them comes from the class creator.
    const QString shown = verify(QStringLiteral("VeyPayroll.dll"), QStringLiteral("11.5.000"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error 5536: VeyPayroll.dll error :"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(". You may need to reinstall"))) << shown.toStdString();
}

TEST_F(DLLFunctionsTest, ReportReachesTheUserBeforeTheSharedLibraryExists)
{
    // The error report must not rely on g or pf, because the check can fail before either has been
    // created.
    program->pf.reset();
    program->g.reset();
    registry->setPresent(false);
    EXPECT_EQ(verify(QStringLiteral("VeyShared.dll"), QStringLiteral("11.5.000")),
              QStringLiteral("Error 5535: DirectCom.dll missing, you may need to reinstall"));
}

TEST_F(DLLFunctionsTest, InitialiseCreatesTheProgramWideObjects)
{
    vey::setProgram({});
    // The accounts functions are held outside the program record, so emptying that record does not
    // clear them. Both must be empty to prove that InitialiseDLLs creates them.
    app::AccFuncs().reset();
    app::InitialiseDLLs(false);
    const auto &objects = vey::program();
    ASSERT_TRUE(objects.g && objects.fp && objects.pf && objects.DAOFuncs && objects.ARFuncs);
    EXPECT_TRUE(app::AccFuncs());
    EXPECT_EQ(objects.g->g_iDemoComms, 0);
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(DLLFunctionsTest, InitialiseWithSkipAcceptsAnyVersion)
{
    libraryVersion(QStringLiteral("VeyAccounts.dll"), QStringLiteral("9.1"));
    EXPECT_NO_THROW(app::InitialiseDLLs(true));
    EXPECT_THROW(app::InitialiseDLLs(false), vb::ProgramEnd);
    // The messages are not cleared between the two calls, so finding the version error first also
    // shows that the skipping call reported nothing.
    EXPECT_TRUE(messages->prompts().value(0).startsWith(QStringLiteral("Error 5537: VeyAccounts.dll")));
}

TEST_F(DLLFunctionsTest, UnknownClassIsReportedAndFailsAtFirstUse)
{
    QString folder;
    try {
        app::LoadDLLClass(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CNoSuchClass"), folder);
        FAIL() << "no error raised";
    } catch (const vb::VbError &error) {
        // The failed load is first shown to the user, then raised as error 91 when the missing
        // object is used.
        EXPECT_EQ(error.number(), 91);
    }
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(
        QStringLiteral("COULD NOT LOAD DLL CLASS\nVeyAnimals.dll  -  CNoSuchClass\n")));
    // The expected start ends in a line break, so a prompt that does not end in one must carry a
    // reason after it.
    EXPECT_FALSE(messages->shown()[0].prompt.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(folder, vey::FileAndPath::ProgramFolder() + QLatin1Char('/'));
}

TEST_F(DLLFunctionsTest, LoadedInstanceWorksOnTheProgramsObjects)
{
    auto spy = std::make_shared<SpyObject>();
    // The creator hands out this very spy, so the loaded pointer can be compared with it. The load
    // below uses other letter case, which the lookup must ignore.
    registry->add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CSpy"), [spy] { return spy; });
    auto loaded = app::LoadDLLClassAs<SpyObject>(QStringLiteral("veyanimals.dll"), QStringLiteral("cspy"));
    EXPECT_EQ(loaded, spy);
    EXPECT_EQ(loaded->gObject(), program->g);
    EXPECT_EQ(loaded->pfObject(), program->pf);
    EXPECT_EQ(loaded->fpObject(), program->fp);
    EXPECT_EQ(loaded->arFuncsObject(), program->ARFuncs);
    EXPECT_EQ(loaded->employeeListCalls, 0);
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(DLLFunctionsTest, EmployeeListGoesOnlyToThePayrollLibraryWhateverItsCase)
{
    auto spy = std::make_shared<SpyObject>();
    registry->add(QStringLiteral("VeyPayroll.dll"), QStringLiteral("CSpy"), [spy] { return spy; });
    app::LoadDLLClass(QStringLiteral("veyPAYROLL.DLL"), QStringLiteral("CSpy"));
    EXPECT_EQ(spy->employeeListCalls, 1);
}

TEST_F(DLLFunctionsTest, NothingIsHandedOverBeforeGExists)
{
    auto spy = std::make_shared<SpyObject>();
    program->g.reset();
    // The payroll name would normally bring the employee list, so a count of 0 shows that the
    // missing g stops the hand-over.
    app::InitDLLInstance(spy.get(), QStringLiteral("VeyPayroll.dll"));
    EXPECT_EQ(spy->employeeListCalls, 0);
}

TEST_F(DLLFunctionsTest, TypedLoadOfAnotherClassIsATypeMismatch)
{
    try {
        app::LoadDLLClassAs<veyaccounts::CAccFunctions>(QStringLiteral("VeyShared.dll"), QStringLiteral("PublicFunctions"));
        FAIL() << "no error raised";
    } catch (const vb::VbError &error) {
        // The class itself loads, otherwise the error would be 91. The failed cast is raised as
        // 13, so the caller does not get a null pointer.
        EXPECT_EQ(error.number(), 13);
    }
}

} // namespace
