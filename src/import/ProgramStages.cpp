/*
 * Ties the name of each stage to the function that carries it out. Stages are asked for by text,
 * as ReadFile does with RunStage and "ImportQuarnelData", so a name here and at its caller must
 * agree letter for letter; the compiler cannot notice a misspelt one. Every function takes the
 * import object and the run data and returns a bool, which lets one table hold them all.
 */
#include "import/ProgramStages.h"

#include "vb/VbError.h"

namespace import {

// Throws on every path, as its [[noreturn]] declaration demands. 438 is Visual Basic's error for a
// member that an object does not support, and the text starts with the member's name.
void stageNotBuilt(const QString &member)
{
    throw vb::VbError(438, QStringLiteral("CImportFile"), member + QStringLiteral(" is not part of this build"));
}

ImportStages programImportStages()
{
    // Three names lead to functions with Stage added: PreImportChecks, CreateFeedRecords and
    // EndOfRunReport. The plain name PreImportChecks is already taken in this namespace by the
    // function that runs the checks.
    return {
        {QStringLiteral("PreImportChecks"), PreImportChecksStage},
        {QStringLiteral("CommitSequence"), CommitSequence},
        {QStringLiteral("CreateLivestockRecords"), CreateLivestockRecords},
        {QStringLiteral("CreateGenealogyRecords"), CreateGenealogyRecords},
        {QStringLiteral("CreateEvents"), CreateEvents},
        {QStringLiteral("CreateJohnesResults"), CreateJohnesResults},
        {QStringLiteral("CreateRecordings"), CreateRecordings},
        {QStringLiteral("UpdateSireStockItems"), UpdateSireStockItems},
        {QStringLiteral("ValidUsageImportFile"), ValidUsageImportFile},
        {QStringLiteral("ImportEventsCSVData"), ImportEventsCSVData},
        {QStringLiteral("ImportEventsFromTreatments"), ImportEventsFromTreatments},
        {QStringLiteral("CreateFeedRecords"), CreateFeedRecordsStage},
        {QStringLiteral("EndOfRunReport"), EndOfRunReportStage},
        // The Quarnel herd file.
        {QStringLiteral("ValidQuarnelFile"), ValidQuarnelFile},
        {QStringLiteral("ImportQuarnelData"), ImportQuarnelData},
        // The pedigree list.
        {QStringLiteral("ValidGrassrootsFile"), ValidGrassrootsFile},
        {QStringLiteral("ReadBreedPlanData"), ReadBreedPlanData},
        // The ICBF herd data file.
        {QStringLiteral("ValidICBFFile"), ValidICBFFile},
        {QStringLiteral("ImportICBFData"), ImportICBFData},
        // The generic animal list.
        {QStringLiteral("ValidGenericFile"), ValidGenericFile},
        {QStringLiteral("ImportGenericData"), ImportGenericData},
        // Weigh-scale files and the tag bucket EID list.
        {QStringLiteral("ShowRejectWarnReport"), ShowRejectWarnReport},
        {QStringLiteral("ValidGallagherSmartTSIFile"), ValidGallagherSmartTSIFile},
        {QStringLiteral("ImportGallagherSmartTSIData"), ImportGallagherSmartTSIData},
        {QStringLiteral("ValidIconixSeriesFile"), ValidIconixSeriesFile},
        {QStringLiteral("ImportIconixSeriesData"), ImportIconixSeriesData},
        {QStringLiteral("ValidTagBucketFile"), ValidTagBucketFile},
        {QStringLiteral("ImportTagBucketData"), ImportTagBucketData},
    };
}

} // namespace import
