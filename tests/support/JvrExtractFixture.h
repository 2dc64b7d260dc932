#pragma once

// The extract read as its reader's tests, the saved-shapes test and its fuzz target read it: into
// a fresh herd with the stock items a dataset has for a calving, a drying off, a pregnancy
// diagnosis and the semen of one bull, every line's fate kept in the account. Header alone: the
// fuzz target, which links no test library, includes it.

#include "import/readers/JvrExtractReader.h"
#include "import/readers/LineAccount.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"

#include <optional>

namespace readerfixtures {

struct JvrExtractRead {
    veyanimals::CHerdDetails herd;
    veyanimals::CAnimals animals;
    veyanimals::CDeadstockList items;
    import::readers::LineAccount account;

    JvrExtractRead()
    {
        items.Create(QStringLiteral("B"), 1, QStringLiteral("ZZ"), QStringLiteral("CALVED"));
        items.Create(QStringLiteral("D"), 2, QStringLiteral("ZZ"), QStringLiteral("DRIED OFF"));
        items.Create(QStringLiteral("P"), 15, QStringLiteral("ZZ"), QStringLiteral("PD"));
        items.Create(QStringLiteral("HOLSTEIN AI"), 1000, QStringLiteral("ZI"), QStringLiteral("HOLSTEIN AI"));
    }

    // The bytes read, no record of a day after today taken where today is given.
    import::readers::JvrExtractReader::Result read(const QByteArray &bytes, std::optional<vb::Date> today)
    {
        account = import::readers::LineAccount::forBytes(bytes);
        return import::readers::JvrExtractReader::read(bytes, {herd, animals, &items, today, &account});
    }
};

} // namespace readerfixtures
