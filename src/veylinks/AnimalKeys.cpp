// One key per animal for the registry readers: the file's own animal number is only a pointer to
// the identity the animal record gave, so the later record types find the same animal.
#include "veylinks/CImportFileHandling.h"

namespace veylinks {

namespace {

QString keyPart(const QString &text)
{
    return import::readers::animalKeyText(text);
}

} // namespace

QString CImportFileHandling::GetJVRAnimalKey(const QString &animalNumber, const QString &numberOnly,
                                              const QString &identity, const QString &,
                                              const QString &jumboTag)
{
    const QString number = keyPart(animalNumber);
    const QString tag = keyPart(identity);
    const QString jumbo = keyPart(jumboTag);
    if (numberOnly.trimmed() == QLatin1String("1") && !number.isEmpty() && tag.isEmpty() && jumbo.isEmpty())
        return m_keysByAnimalNumber.value(number, QStringLiteral("N|") + number);
    QString key;
    if (!tag.isEmpty())
        key = QStringLiteral("E|") + tag;
    else if (!jumbo.isEmpty())
        key = QStringLiteral("J|") + jumbo;
    else if (!number.isEmpty())
        key = QStringLiteral("N|") + number;
    else
        return NoAnimalKey;
    if (!number.isEmpty())
        m_keysByAnimalNumber.insert(number, key);
    return key;
}

QString CImportFileHandling::UnspecifiedSire() const
{
    // A service item's key and name, like the sire codes the files give: never an animal key.
    return QStringLiteral("UNSPECIFIED SIRE");
}

import::readers::AnimalKeyFunction CImportFileHandling::AnimalKeyMaker()
{
    return [this](const QString &number, const QString &second, const QString &identity, const QString &letter,
                  const QString &jumbo) { return GetJVRAnimalKey(number, second, identity, letter, jumbo); };
}

} // namespace veylinks
