#pragma once

// The EID services a tag bucket list is read with, the program's own, as the reader's tests, the
// saved-shapes test and its fuzz target read it. Header alone: the fuzz target, which links no
// test library, includes it.

#include "import/readers/TagBucketReader.h"
#include "veyshared/PublicFunctions.h"

namespace readerfixtures {

inline import::readers::TagBucketEids tagBucketEids()
{
    return {[](const QString &hex) { return vey::PublicFunctions::ConvertHexEIDToDecimalNew(hex); },
            [](const QString &decimal, QString &display) {
                bool flagged = false;
                return vey::PublicFunctions::IsEIDValid(decimal, display, flagged);
            }};
}

} // namespace readerfixtures
