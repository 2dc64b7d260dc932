#pragma once

// The stages of the import run that this program builds, each under the member name the run asks
// for. Every stage reads its arguments from the run data and the import object and leaves its
// results there.

#include "import/CImportFile.h"

namespace import {

// The program's own stages: the default stages of every import object.
ImportStages programImportStages();

// The stage of a member that is not part of this build (raises error 438 naming it).
[[noreturn]] void stageNotBuilt(const QString &member);

// Pre-import checks and animal matching (PreImportChecks.cpp).
bool PreImportChecksStage(CImportFile &importer, ImportRunData &run);

// The commit sequence and its stages (CommitSequence.cpp, LivestockCommit.cpp, GenealogyStage.cpp,
// EventsCommit.cpp, RecordingsCommit.cpp, JohnesCommit.cpp, SireStockItems.cpp).
bool CommitSequence(CImportFile &importer, ImportRunData &run);
bool CreateLivestockRecords(CImportFile &importer, ImportRunData &run);
bool CreateGenealogyRecords(CImportFile &importer, ImportRunData &run);
bool CreateEvents(CImportFile &importer, ImportRunData &run);
bool CreateJohnesResults(CImportFile &importer, ImportRunData &run);
bool CreateRecordings(CImportFile &importer, ImportRunData &run);
bool UpdateSireStockItems(CImportFile &importer, ImportRunData &run);

// The events CSV file: its check and its reader, and the events made from treatments
// (EventsCsvCheck.cpp, EventsCsvImport.cpp, EventsFromTreatments.cpp).
bool ValidUsageImportFile(CImportFile &importer, ImportRunData &run);
bool ImportEventsCSVData(CImportFile &importer, ImportRunData &run);
bool ImportEventsFromTreatments(CImportFile &importer, ImportRunData &run);

// After the commit: feed records (mode 40) and the end-of-run report.
bool CreateFeedRecordsStage(CImportFile &importer, ImportRunData &run);
bool EndOfRunReportStage(CImportFile &importer, ImportRunData &run);

// The Quarnel herd file of modes 1, 2 and 20: its check and its reader (QuarnelImport.cpp).
bool ValidQuarnelFile(CImportFile &importer, ImportRunData &run);
bool ImportQuarnelData(CImportFile &importer, ImportRunData &run);
// The pedigree list (mode 24): its check and its reader (PedigreeCsvImport.cpp).
bool ValidGrassrootsFile(CImportFile &importer, ImportRunData &run);
bool ReadBreedPlanData(CImportFile &importer, ImportRunData &run);
// The ICBF herd data file: its check and its reader (IcbfHerdFileImport.cpp); the reader refuses
// (false, the cause in the run's messages) a file whose calvings the herd's stored dates break.
bool ValidICBFFile(CImportFile &importer, ImportRunData &run);
bool ImportICBFData(CImportFile &importer, ImportRunData &run);
// The generic animal list (mode 17): its check and its reader (GenericListImport.cpp).
bool ValidGenericFile(CImportFile &importer, ImportRunData &run);
bool ImportGenericData(CImportFile &importer, ImportRunData &run);
// Weigh-scale files and the tag bucket EID list: the report of rejected and doubtful lines
// (RejectWarnReport.cpp), the weigh files' checks and reads (WeighFileImport.cpp).
bool ShowRejectWarnReport(CImportFile &importer, ImportRunData &run);
bool ValidGallagherSmartTSIFile(CImportFile &importer, ImportRunData &run);
bool ImportGallagherSmartTSIData(CImportFile &importer, ImportRunData &run);
bool ValidIconixSeriesFile(CImportFile &importer, ImportRunData &run);
bool ImportIconixSeriesData(CImportFile &importer, ImportRunData &run);
bool ValidTagBucketFile(CImportFile &importer, ImportRunData &run); // TagBucketImport.cpp
bool ImportTagBucketData(CImportFile &importer, ImportRunData &run);

} // namespace import
