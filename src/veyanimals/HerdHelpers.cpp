/*
 * Drops the shared recordings set whichever animal number is passed.
 */
#include "veyanimals/HerdHelpers.h"

#include "dao/Recordset.h"
#include "veyshared/Declarations.h"

namespace veyanimals {

void CAniFunctions::UpdateRecordings(std::int32_t)
{
    g().g_rsRecordingsByEnterprise.reset();
}

} // namespace veyanimals
