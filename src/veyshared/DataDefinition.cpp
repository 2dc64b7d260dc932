/*
 * Brings an older dataset's tables up to date and checks its data. The table in steps() gives the
 * order of the steps and the version below which each applies; RunStep takes one step's name and
 * adds the columns that kAddedColumns lists for it. CheckVerNo10p6p050 is no step, despite its
 * name, but the check on CONTROL. Both work on the program's dataset and hand a VbError back as a
 * DataDefinitionError instead of letting it through.
 */
#include "veyshared/DataDefinition.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "vb/VbError.h"

namespace vey {

namespace {

// A column a step adds when an older dataset lacks it.
struct AddedColumn {
    // RunStep compares this with the name it is given, so it must be spelt as in steps().
    const char *step;
    const char *table;
    const char *column;
    const char *declaredType;
};

// Older datasets kept their data version only in CFVerNo; the final stamp needs CFDataVerNo.
const AddedColumn kAddedColumns[] = {
    {"CheckVerNo10p0p050", "CONTROL", "CFDataVerNo", "TEXT(20)"},
};

} // namespace

const std::vector<DataDefinition::Step> &DataDefinition::steps()
{
    // Each part is padded to six digits so that versions compare correctly as text; unpadded, "9"
    // would sort after "10". The table is in ascending order, and a new step must keep it so,
    // since steps run in this order.
    static const std::vector<Step> table = {
        {"CheckVerNo10p0p050", "000010.000000.000050", true},
        {"CheckVerNo10p0p051", "000010.000000.000051", false},
        {"CheckVerNo10p3p050", "000010.000003.000050", false},
        {"CheckVerNo10p3p051", "000010.000003.000051", true},
        {"CheckVerNo10p4p051", "000010.000004.000051", false},
        {"CheckVerNo10p4p052", "000010.000004.000052", false},
        {"CheckVerNo10p5p052", "000010.000005.000052", false},
        {"CheckVerNo10p7p003", "000010.000007.000003", false},
        {"CheckVerNo10p7p050", "000010.000007.000050", false},
        {"CheckVerNo10p7p051", "000010.000007.000051", true},
        {"CheckVerNo10p8p051", "000010.000008.000051", false},
        {"CheckVerNo10p9p050", "000010.000009.000050", false},
        {"CheckVerNo11p2p050", "000011.000002.000050", false},
        {"CheckVerNo11p3p050", "000011.000003.000050", false},
        {"CheckVerNo11p3p051", "000011.000003.000051", false},
        {"CheckVerNo11p4p051", "000011.000004.000051", false},
    };
    return table;
}

bool DataDefinition::RunStep(const QString &name, bool *, std::optional<DataDefinitionError> &error)
{
    try {
        dao::Database &db = programDataset(QStringLiteral("DataDefinition"));
        for (const AddedColumn &add : kAddedColumns) {
            // A step without an entry in kAddedColumns changes nothing and still returns True.
            if (name != QLatin1String(add.step))
                continue;
            const QString table = QString::fromLatin1(add.table);
            const QString column = QString::fromLatin1(add.column);
            // Adding a column that exists is an error in SQLite, so the test lets a step run again
            // on a dataset that already has it.
            if (!db.fieldExists(table, column))
                db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(table, column, QString::fromLatin1(add.declaredType)));
        }
        return true;
    } catch (const vb::VbError &e) {
        error = DataDefinitionError{e.number(), e.source(), e.description()};
        return false;
    }
}

bool DataDefinition::CheckVerNo10p6p050(std::optional<DataDefinitionError> &error)
{
    // Every routine reads "the first row" of CONTROL: a dataset without exactly one cannot be used.
    try {
        const long rows = programDataset(QStringLiteral("DataDefinition")).scalar(QStringLiteral("SELECT Count(*) FROM CONTROL")).toLong();
        if (rows == 1)
            return true;
        error = DataDefinitionError{987, QStringLiteral("CheckVerNo10p6p050"),
                                    QStringLiteral("The CONTROL table holds %1 rows; it must hold exactly one.")
                                        .arg(rows)};
    } catch (const vb::VbError &e) {
        error = DataDefinitionError{e.number(), e.source(), e.description()};
    }
    return false;
}

DataDefinition &dataDefinition()
{
    Declarations &g = *program().g;
    // An object already set in g is kept, so a derived class with its own steps or check can be
    // put there beforehand.
    if (!g.c_DataDefinition)
        g.c_DataDefinition = std::make_shared<DataDefinition>();
    return *g.c_DataDefinition;
}

} // namespace vey
