// The bytes as a tag bucket EID list: checked, then read with the program's EID forms.
#include "LineAccountCheck.h"
#include "import/readers/TagBucketReader.h"
#include "import/readers/TextLines.h"
#include "veyshared/PublicFunctions.h"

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
    const TagBucketEids eids{[](const QString &hex) { return vey::PublicFunctions::ConvertHexEIDToDecimalNew(hex); },
                             [](const QString &decimal, QString &display) {
                                 bool flagged = false;
                                 return vey::PublicFunctions::IsEIDValid(decimal, display, flagged);
                             }};
    LineAccount account = LineAccount::forBytes(bytes);
    for (const TagBucketRow &row : TagBucketReader::read(lines, *columns, hasHeader, eids, &account))
        if (!row.displayEid.isEmpty() && row.displayEid.size() != 15)
            __builtin_trap();
    requireEveryLineAccounted(account);
    return 0;
}
