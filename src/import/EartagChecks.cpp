// Ear tags of the file's animals and their parents: temporary identifiers renumbered in the
// file's own series, then every tag checked and brought to the form the matching compares.
// Rules: docs/import-checks.md.
#include "import/PreImportChecks.h"

#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace import {

namespace {

const QStringList &countryPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("CZ"), QStringLiteral("CY"), QStringLiteral("DK"),
        QStringLiteral("EE"), QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("EL"),
        QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"), QStringLiteral("LV"), QStringLiteral("LT"),
        QStringLiteral("LU"), QStringLiteral("MT"), QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"),
        QStringLiteral("SI"), QStringLiteral("SK"), QStringLiteral("ES"), QStringLiteral("SE"), QStringLiteral("UK")};
    return prefixes;
}

QString tagKey(const QString &tag)
{
    return tag.trimmed().toUpper();
}

// "INVALID" followed by digits, or by digits and one final "N".
bool isTemporaryIdentifier(const QString &key)
{
    if (!key.startsWith(QLatin1String("INVALID")))
        return false;
    const vey::PublicFunctions &pf = *vey::program().pf;
    const QString rest = key.mid(7);
    if (pf.IsNumbersOnly(rest))
        return true;
    return key.size() > 8 && rest.endsWith(QLatin1Char('N')) && pf.IsNumbersOnly(rest.chopped(1));
}

// The parents the file gave (or a stage made): one never made has no ear tag and no id, which
// nothing below changes, so it is not made here (a large herd's events give a hundred thousand
// animals without parents). nullptr stands for a parent not made.
std::array<veyanimals::CLivestock *, 3> parentsOf(const veyanimals::CLivestock &animal)
{
    return animal.madeParents();
}

// The first pass gives the file's temporary identifiers new numbers of its own series; a parent
// naming an identifier renumbered already takes the same new number.
void renumberTemporaryIdentifiers(veyanimals::CAnimals &animals)
{
    QMap<QString, QString> renumbered;
    const auto renumber = [&](veyanimals::CLivestock &holder, const QString &key) {
        holder.setEarTag(animals.GetNextInvalidNumber(false));
        if (!renumbered.contains(key))
            renumbered.insert(key, holder.EarTag());
    };
    animals.ResetInvalidNumber();
    for (veyanimals::CLivestock &animal : animals) {
        const QString key = tagKey(animal.EarTag());
        if (animal.LSIDNo == 0 && isTemporaryIdentifier(key))
            renumber(animal, key);
        for (veyanimals::CLivestock *parent : parentsOf(animal)) {
            if (!parent || parent->LSIDNo != 0)
                continue;
            const QString parentKey = tagKey(parent->EarTag());
            if (renumbered.contains(parentKey))
                parent->setEarTag(renumbered.value(parentKey));
            else if (isTemporaryIdentifier(parentKey))
                renumber(*parent, parentKey);
        }
    }
    // Parents linked to the herd were left alone above; those naming a renumbered identifier
    // follow it. Parents renumbered above are not looked up again: their new number may be
    // another animal's old one.
    if (!renumbered.isEmpty())
        for (veyanimals::CLivestock &animal : animals)
            for (veyanimals::CLivestock *parent : parentsOf(animal))
                if (parent && parent->LSIDNo != 0 && renumbered.contains(tagKey(parent->EarTag())))
                    parent->setEarTag(renumbered.value(tagKey(parent->EarTag())));
}

} // namespace

QString NormaliseEartag(const QString &tag)
{
    QString text = tag;
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('-'), QLatin1Char('.')})
        text.replace(separator, QLatin1Char(' '));
    if (text.startsWith(QLatin1String("UK 9")))
        return text;
    if (text.size() >= 15 && text.contains(QLatin1Char(' ')) && countryPrefixes().contains(text.left(2).toUpper())) {
        while (text.size() > 14 && text.contains(QLatin1Char(' ')))
            text.remove(text.indexOf(QLatin1Char(' ')), 1);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    }
    return text;
}

void CheckEartags(PreImportCheckRun &run)
{
    veyanimals::CAnimals &animals = run.importer.ImportAnimals()->Animals;
    renumberTemporaryIdentifiers(animals);
    switch (run.importer.ImportType()) {
    case kModeBCMS: case kModeNIHerdList: case kModeCTS: case kModeZarvo: case kModeMobileBovine:
    case kModeMobileSheep:
        return;
    default:
        break;
    }
    const veyanimals::cImport_Functions &functions = run.importer.ImportFunctions();
    bool flag = true;
    for (veyanimals::CLivestock &animal : animals) {
        if (animal.LSDeleteInd == QLatin1String("X"))
            continue;
        animal.setEarTag(functions.CheckEartag(animal.EarTag(), animal.DOB, flag));
        for (veyanimals::CLivestock *parent : parentsOf(animal))
            if (parent && !parent->EarTag().isEmpty())
                parent->setEarTag(functions.CheckEartag(parent->EarTag(), parent->DOB, flag));
        animal.setEarTag(NormaliseEartag(animal.EarTag()));
        for (veyanimals::CLivestock *parent : parentsOf(animal))
            if (parent)
                parent->setEarTag(NormaliseEartag(parent->EarTag()));
    }
}

} // namespace import
