// The bytes as a Quarnel herd file: checked, then read in both variants into a fresh herd model
// over a herd that holds events, a calving, a test day and moves (the fixture the reader's tests
// read through), so a line the herd holds already is read too; then imported whole (read and
// commit, mode 20, whose check settles the variant) into a dataset holding the same herd, every
// line counted kept held to what the dataset holds after it.
#include "LineAccountCheck.h"
#include "WholeImportOptions.h"
#include "import/readers/QuarnelHerdFile.h"
#include "support/QuarnelReadFixture.h"
#include "support/ReaderLineValues.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include <QDate>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using namespace import::readers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = quarnel::lines(bytes);
    const vb::Date today = vb::fromQDate(QDate(2030, 1, 1));
    const QuarnelErrors errors = quarnel::check(lines, today);
    (void)quarnel::errorFileText(errors);
    for (std::int32_t mode : {1, 2}) {
        testsupport::QuarnelRead read;
        read.settings.mode = mode;
        read.settings.today = today;
        LineAccount account = LineAccount::forBytes(bytes);
        read.settings.account = &account;
        try {
            read.read(lines);
            // A line noted (loaded with a note, or an event line passed over with why) is never one
            // the check refuses; a line named has a note, its own or its animal line's.
            for (const ReaderReject &note : read.notes)
                if (errors.contains(note.lineNumber) || note.reason.isEmpty())
                    __builtin_trap();
            requireEveryLineHasAFate(account);
            if (read.namedWithoutNote(lines, account))
                __builtin_trap();
        } catch (const vb::VbError &error) {
            requireRefusedReadAccounted(account);
            // Only a date or a value the check lists may end the read, or a date the herd's own
            // animal makes impossible (before the birth the dataset holds for it), which the check
            // of the file alone cannot know.
            const bool herdDate = error.number() == 6 &&
                                  error.description().contains(QRegularExpression(QStringLiteral("^Line \\d+: The (date|calving) ")));
            if ((error.number() != 13 && error.number() != 6) || (errors.isEmpty() && !herdDate))
                __builtin_trap();
        }
    }
    static lineaccount::HeldDataset held([](dao::Database &db) { testsupport::QuarnelRead().holdHerd(db); });
    held.setLeftOutLinesNamed(true);
    requireValuesHeld(held.import(20, bytes, lineaccount::quarnelLineValues(bytes)));
    return 0;
}
