#pragma once

// The outside reader object of the import: it receives a run's settings and shared herd objects
// and reads the formats the links library reads. Of those, only the milk-recording extract
// (ImportJVRData) is built; every other reader raises "<member> is not available".

#include "import/readers/AnimalKeyFunction.h"
#include "import/readers/ReaderReject.h"
#include "vb/Variant.h"
#include "veyshared/LibraryObject.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>

namespace veyanimals {
class CAnimalsMain;
class CDeadstockMain;
class CHerdDetails;
class CLivestock;
} // namespace veyanimals

namespace veylinks {

// What a reader calls back into the import object for while it reads.
class ImportFileCallbacks {
public:
    virtual ~ImportFileCallbacks() = default;
    // One step of a progress section of the run (the import object's progress convention).
    virtual void ReaderStep(std::int32_t count, const QString &section) = 0;
};

// The extract's rejected lines, by running number from 1.
using JvrRejects = QMap<std::int32_t, import::readers::ReaderReject>;

// Adds the line after the others, under the next running number.
inline void appendReject(JvrRejects &lines, const import::readers::ReaderReject &line)
{
    lines.insert(static_cast<std::int32_t>(lines.size()) + 1, line);
}

class CImportFileHandling : public vey::LibraryObject {
public:
    // Settings (handed over by the import run before a read).
    std::int32_t ImportType = 0;
    QString ImportTag;
    bool AdvancedAnimalMatching = false;
    veyanimals::CDeadstockMain *Deadstock = nullptr;
    QString Enterprise;
    QString ErrorLogDirectory;
    bool ExcludeDeadSold = false;
    vb::Date ExcludeDOBFrom;
    veyanimals::CAnimalsMain *ExistingAnimals = nullptr;
    veyanimals::CHerdDetails *HerdDetails = nullptr;
    veyanimals::CAnimalsMain *importAnimals = nullptr;
    vb::Variant ImportData;
    QString ImportFile;
    ImportFileCallbacks *ImportFileClass = nullptr;
    bool LinkEID2 = false;
    vb::Date MilkRecordingDate;
    bool ParlourLinksLoad = false;
    std::int32_t ReadMax = 0;
    bool RecordingsLoad = false;
    std::int32_t RecordingsPerDay = 0;
    bool ShowProgress = false;
    bool SuppressMessages = false;
    std::int32_t ThisOperator = 0;
    bool UseAverageRecording = false;
    veyanimals::CAnimalsMain *BulkTanks = nullptr;
    vb::Date LastJohnesDate;
    vb::Date MilkRecordingsFrom;
    vb::Date MilkRecordingsTo;
    bool TreatmentsLoad = false;
    bool LWRSmJohnesLoad = false;
    vb::Date ThisDate;

    // Results of the reads that leave them.
    vb::Date FileDate;
    // Why nothing of the file ImportJVRData read may be used, as the message that says so; empty
    // when it may.
    QString ReadRefusal;

    // Reads the extract named by ImportFile: the enterprise's stock items, the herd header and
    // the file's animals; each rejected line goes into rejects, each line loaded with a note into
    // notes, and a file refused whole leaves ReadRefusal. The progress counter ends at ReadMax.
    // bulkTankId is not read: the extract carries no bulk-tank recordings.
    void ImportJVRData(std::int32_t &bulkTankId, JvrRejects &rejects, JvrRejects &notes, std::int32_t &counter);

    // The readers of the links library's other formats: not part of this build.
    [[noreturn]] void Unavailable(const QString &member) const;

    // A copy of a herd animal for the file's animals: its LSIDNo, values, parents and records,
    // sharing nothing with the herd's animal.
    std::shared_ptr<veyanimals::CLivestock> CloneExistingAnimal(const veyanimals::CLivestock &animal) const;

    // The description a reader gives a service bull it cannot identify.
    QString UnknownServiceBull() const;

    // The fixed codes of the event items a treatment may stand for (mastitis, lameness).
    QString EventFromTreatment = QStringLiteral("ZL");

    // --- Animal keys of the herd registry readers (AnimalKeys.cpp) ---
    // The import-herd key of an animal: "E|" and the ear tag (or other identity) in capitals
    // without blanks, else "J|" and the jumbo tag or management code, else "N|" and the animal
    // number; ten "?" when all are blank. The enterprise letter is not part of the key. A call
    // with an animal number and a tag files the number, so that a later call with the number and
    // "1" alone gets that same key.
    QString GetJVRAnimalKey(const QString &animalNumber, const QString &numberOnly, const QString &identity,
                            const QString &enterpriseLetter, const QString &jumboTag);
    // The key of the service sire a service stands under when it names none.
    QString UnspecifiedSire() const;
    static inline const QString &NoAnimalKey = import::readers::kNoAnimalKey;

    // --- The key maker as the readers take it (AnimalKeys.cpp) ---
    // GetJVRAnimalKey of this object; the object must outlive the function.
    import::readers::AnimalKeyFunction AnimalKeyMaker();

private:
    QMap<QString, QString> m_keysByAnimalNumber;
};

} // namespace veylinks
