// The bytes as a tag bucket EID list: checked, then read with the program's EID forms.
#include "LineAccountCheck.h"
#include "import/readers/TagBucketReader.h"
#include "import/readers/TextLines.h"
#include "support/TagBucketFixture.h"

#include <cstddef>
#include <cstdint>

using namespace import::readers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = DecodedLines::list(bytes);
    bool hasHeader = size > 0 && data[0] % 2 == 0;
    QString problem;
    const auto columns = TagBucketReader::columns(lines, hasHeader, problem);
    if (!columns)
        return 0;
    LineAccount account = LineAccount::forBytes(bytes);
    // A row's error is its line's note: the reconciliation list shows it beside the row.
    NotedLines noted;
    const std::vector<TagBucketRow> rows = TagBucketReader::read(lines, *columns, hasHeader, readerfixtures::tagBucketEids(), &account);
    for (const TagBucketRow &row : rows) {
        if (!row.displayEid.isEmpty() && row.displayEid.size() != 15)
            __builtin_trap();
        if (row.earTag.isEmpty() && row.decimalEid.isEmpty() && row.error.isEmpty())
            __builtin_trap(); // a row of nothing, listed as an animal
    }
    requireEveryLineAccounted(account, noted);
    return 0;
}
