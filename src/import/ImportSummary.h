#pragma once

// The end-of-run summaries of the JVR extract (mode 3), the results file (mode 18) and the events
// file (mode 10): totals in SuppressedMessages, the events sentence and the usage import error log.

#include "import/ImportReportStep.h"

namespace import {

// The summary the run installs through setImportSummary.
void UsageImportSummary(CImportFile &importer, const EndOfRunValues &values);

// The events sentence of mode 10, without its closing ".".
QString EventsSummaryText(const CImportFile &importer, const EndOfRunValues &values);

} // namespace import
