#pragma once

// Quarnel herd-file lines for the run tests of the herd files.

#include <QByteArray>
#include <QList>

namespace importtest {

// An animal line (type 11): management code, entry date, birth date, ear tag, lactation number.
inline QByteArray quarnelAnimalLine(const char *code, const char *entry, const char *born, const char *tag,
                                    const char *lactation)
{
    QList<QByteArray> fields(22);
    fields[0] = code;
    fields[2] = "11";
    fields[3] = entry;
    fields[6] = "HO";
    fields[7] = born;
    fields[8] = tag;
    fields[11] = lactation;
    fields[18] = "HOME BRED";
    fields[20] = "F";
    return fields.join(',') + "\r\n";
}

// A calving line (type 43) of the animal of that management code.
inline QByteArray quarnelCalvingLine(const char *code, const char *date)
{
    return QByteArray(code) + ",,43," + date + ",Calved,,,,,,,,Calved\r\n";
}

} // namespace importtest
