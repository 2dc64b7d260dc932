// The tag bucket EID list of mode 26: its check, which finds its columns and whether it has a
// header line, and its read into the reconciliation list the caller reconciles its animals with.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/TagBucketReader.h"
#include "import/readers/TextLines.h"

#include "vb/VbError.h"
#include "veyshared/PublicFunctions.h"


namespace import {

namespace {

// Turns the reader's rows into an in-memory recordset with one record per row, in the order read.
// A row's error text travels with it in the Error field, so rows with an error stay in the list
// instead of being dropped here.
dao::Recordset reconciliationList(const std::vector<readers::TagBucketRow> &rows)
{
    dao::Recordset list = dao::Recordset::inMemory();
    list.appendField(QStringLiteral("EarTag"), dao::ColumnKind::Text, 20);
    list.appendField(QStringLiteral("Decimal_EID"), dao::ColumnKind::Text, 20);
    list.appendField(QStringLiteral("Decimal_WYSIWYG"), dao::ColumnKind::Text, 20);
    list.appendField(QStringLiteral("Error"), dao::ColumnKind::Text, 50);
    // A value longer than its field is kept whole: the caller matches on it.
    for (const readers::TagBucketRow &row : rows) {
        list.addNew();
        list.setValue(QStringLiteral("EarTag"), row.earTag);
        list.setValue(QStringLiteral("Decimal_EID"), row.decimalEid);
        list.setValue(QStringLiteral("Decimal_WYSIWYG"), row.displayEid);
        list.setValue(QStringLiteral("Error"), row.error);
        list.update();
    }
    return list;
}

} // namespace

bool ValidTagBucketFile(CImportFile &importer, ImportRunData &run)
{
    const std::optional<QStringList> lines = readers::fileLines(importer.ImportFile());
    if (!lines) {
        run.messages[1] = QStringLiteral("The file could not be opened.");
        return false;
    }
    // The column search gets run.messages[1] to write to, the same slot as the message above, so
    // the text for a failed check is looked for in one place.
    std::optional<readers::TagBucketReader::Columns> columns =
        readers::TagBucketReader::columns(*lines, run.blnParameterOne, run.messages[1]);
    if (!columns)
        return false;
    // Kept on the run because ImportTagBucketData reads the file with these columns. The check
    // must therefore have succeeded before the import, and blnParameterOne must not change between
    // the two.
    run.columns = std::move(*columns);
    return true;
}

bool ImportTagBucketData(CImportFile &importer, ImportRunData &run)
{
    // The section is noted on entry; the last step reports section + 1.
    const std::int32_t section = run.counter;
    if (importer.ShowProgress())
        importer.StartProgressDetail(QStringLiteral("Reading Tag Bucket Data"), 0, importer.SectionSteps());
    else
        importer.ReaderStep(section, QString());
    const std::optional<QStringList> lines = readers::fileLines(importer.ImportFile());
    // The file is read afresh, so it can have gone since the check; here that raises error 53
    // instead of returning false.
    if (!lines)
        throw vb::VbError(53, QStringLiteral("ImportTagBucketData"), QStringLiteral("File not found: ") + importer.ImportFile());
    const bool sheep = importer.Enterprise.left(1) == QLatin1String("S");
    // The reader gets its EID conversions as two functions: one turns hex into decimal, with the
    // sheep flag taken from the enterprise's first letter; the other tests a decimal EID and has a
    // display form to fill. The flag that IsEIDValid also sets is not used.
    const readers::TagBucketEids eids{
        [sheep](const QString &hex) { return vey::PublicFunctions::ConvertHexEIDToDecimalNew(hex, {}, sheep); },
        [](const QString &decimal, QString &display) {
            bool flagged = false;
            return vey::PublicFunctions::IsEIDValid(decimal, display, flagged);
        }};
    importer.setLivestockReconciliationRS(
        reconciliationList(readers::TagBucketReader::read(*lines, run.columns, run.blnParameterOne, eids)));
    importer.ReaderStep(section + 1, QString());
    return true;
}

} // namespace import
