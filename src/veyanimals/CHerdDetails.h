#pragma once

#include <QString>

namespace veyanimals {

// The herd header of an import: filled by the file's reader, or by the Load of a dataset file
// from the dataset's home farm.
class CHerdDetails {
public:
    QString HerdName1;
    QString HerdName2;
    QString HerdNumber;
    QString ContactName;
    QString HerdAddress1;
    QString HerdAddress2;
    QString HerdAddress3;
    QString HerdPrefix;
    QString RecordingOrganisation;
    QString RecordingNumber;

    // The herd file's own header (ICBF herd data file).
    QString HerdAddressTown;
    QString HerdAddressCounty;
    QString HerdCountry;
    QString HerdTelephoneNo;
    QString HerdFax;
    QString HerdMobile;
    QString HerdEmail;
    void Init(const QString &herdNumber) { HerdNumber = herdNumber; }
};

} // namespace veyanimals
