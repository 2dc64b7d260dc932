#pragma once

// The import-herd key maker that the run hands a reader: the links library's GetJVRAnimalKey.
// Its five texts: an animal number, a second text ("1": the number alone finds the key a fuller
// call gave it), an ear tag or other identity, the enterprise letter, a jumbo tag or management
// code.

#include <QString>
#include <functional>

namespace import::readers {

using AnimalKeyFunction = std::function<QString(const QString &animalNumber, const QString &second,
                                                const QString &identity, const QString &enterpriseLetter,
                                                const QString &jumboTag)>;

// An identity as the key maker compares it: trimmed, upper case, without blanks. Two identities
// of one text so are one animal.
inline QString animalKeyText(const QString &text)
{
    QString part = text.trimmed().toUpper();
    part.remove(QLatin1Char(' '));
    return part;
}

// The key maker's answer when no usable key could be made.
inline const QString kNoAnimalKey = QStringLiteral("??????????");

} // namespace import::readers
