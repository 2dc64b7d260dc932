/*
 * Reads quarters and a location out of the free text of a treatment. A static table of keywords is
 * built on first use; each call works out whether the usage belongs to the file's "L" or "Z" item,
 * then runs through the whole table and writes the value of each keyword that applies and is found
 * in the description. Since the usage is recognised by its UseDSID, that must be set before the
 * call.
 */
#include "import/TreatmentKeywords.h"

#include "import/CImportFile.h"
#include "veyanimals/HerdObjects.h"

#include <vector>

namespace import {

namespace {

enum class Field { AllQuarters, QuarterFR, QuarterFL, QuarterBR, QuarterBL, Location };

// One word and what it sets. Several spellings of the same thing become several entries with equal
// field and value.
struct Keyword {
    QString word;  // upper case, its blanks part of it
    QString codes; // the fixed codes of the events it applies to
    Field field;
    std::int16_t value;
    QString species; // first letter of the enterprise it is confined to; empty for all
};

// The map in the order keywords are tried: a later keyword that sets the same field wins.
const std::vector<Keyword> &keywordMap()
{
    static const std::vector<Keyword> map = [] {
        struct Row {
            std::initializer_list<const char *> words;
            const char *codes;
            Field field;
            std::int16_t value;
            const char *species;
        };
        // Row order decides between words that set the same location: on an "L" usage of a "B"
        // enterprise, "DIGITAL SOLE" first gets 1 from "DIG", then 3 from "SOL", and keeps 3.
        const Row rows[] = {
            {{" ALL "}, "ZL", Field::AllQuarters, 1, ""},
            {{"FR ", "F R ", "F/R ", "FR/", "FR&", "Q2"}, "ZL", Field::QuarterFR, 1, ""},
            {{"FL ", "F L ", "F/L ", "FL/", "FL&", "Q1"}, "ZL", Field::QuarterFL, 1, ""},
            {{"BR ", "B R ", "B/R ", "BR/", "BR&", "HR ", "H R ", "H/R ", "HR/", "HR&", "Q3"}, "ZL", Field::QuarterBR, 1, ""},
            {{"BL ", "B L ", "B/L ", "BL/", "BL&", "HL ", "H L ", "H/L ", "HL/", "HL&", "Q4"}, "ZL", Field::QuarterBL, 1, ""},
            {{"MILD", "MI"}, "Z", Field::Location, 1, ""},
            {{"MOD", "MO"}, "Z", Field::Location, 2, ""},
            {{"SEV", "SV"}, "Z", Field::Location, 3, ""},
            {{"TOX", "TX"}, "Z", Field::Location, 4, ""},
            {{"DD ", "D D ", "DIG", "DER"}, "L", Field::Location, 1, "B"},
            {{"FOUL", "FO"}, "L", Field::Location, 2, "B"},
            {{"SU ", "S U ", "SOL", "ULC"}, "L", Field::Location, 3, "B"},
            {{"WLL", "W L L", "WHIT", "LES"}, "L", Field::Location, 4, "B"},
            {{"CLAW", "CL"}, "L", Field::Location, 5, "S"},
            {{"FOOT ROT"}, "L", Field::Location, 6, "S"},
            {{"SCALD", "SC"}, "L", Field::Location, 7, "S"},
            {{"STRAWBERRY", "SFR"}, "L", Field::Location, 8, "S"},
        };
        std::vector<Keyword> keywords;
        for (const Row &row : rows)
            for (const char *word : row.words)
                keywords.push_back({QLatin1String(word), QLatin1String(row.codes), row.field, row.value,
                                    QLatin1String(row.species)});
        return keywords;
    }();
    return map;
}

} // namespace

// Works on usage.UseDesc; the last parameter is left unnamed and not read. Fields for which no
// keyword is found keep the value they had.
void ApplyTreatmentKeywords(CImportFile &importer, veyanimals::CUsage &usage, const QString &)
{
    const veyanimals::CDeadstockList &items = importer.Deadstock()->DeadstockList;
    // Both items must be in the file's list, even though a usage can match just one of them.
    if (!items.Exists(QStringLiteral("L")) || !items.Exists(QStringLiteral("Z")))
        return;
    QString code;
    if (usage.UseDSID == items.Item(QStringLiteral("L")).DSIDNo)
        code = QStringLiteral("L");
    else if (usage.UseDSID == items.Item(QStringLiteral("Z")).DSIDNo)
        code = QStringLiteral("Z");
    else
        return;
    // The added blanks let keywords that contain a blank match at either end of the description:
    // "FR" becomes " FR ", which holds "FR ", and "ALL" becomes " ALL ".
    const QString text = QLatin1Char(' ') + usage.UseDesc.toUpper() + QLatin1Char(' ');
    const QString species = importer.Enterprise.left(1);
    for (const Keyword &keyword : keywordMap()) {
        // The code is a single letter, so contains() works as a membership test on "ZL". The word
        // is looked for anywhere in the text, also inside longer words.
        if (!keyword.codes.contains(code) || !text.contains(keyword.word))
            continue;
        switch (keyword.field) {
        case Field::AllQuarters:
            usage.UseQuarterBL = usage.UseQuarterBR = usage.UseQuarterFL = usage.UseQuarterFR = keyword.value;
            break;
        case Field::QuarterFR: usage.UseQuarterFR = keyword.value; break;
        case Field::QuarterFL: usage.UseQuarterFL = keyword.value; break;
        case Field::QuarterBR: usage.UseQuarterBR = keyword.value; break;
        case Field::QuarterBL: usage.UseQuarterBL = keyword.value; break;
        case Field::Location:
            // A "Z" usage takes a location just when its UseAddInfo1 is 0; an "L" usage takes it
            // regardless. A keyword confined to a species also needs the enterprise to start with
            // that letter, while the quarter flags above have no such test.
            if ((code == QLatin1String("L") || usage.UseAddInfo1 == 0) &&
                (keyword.species.isEmpty() || keyword.species == species))
                usage.UseDSLoc = keyword.value;
            break;
        }
    }
}

} // namespace import
