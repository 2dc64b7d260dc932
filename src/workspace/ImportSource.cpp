/*
 * Builds the list of import sources in memory from a fixed table, one row per source. Each call
 * makes its own recordset, so callers do not share a cursor or edits.
 */
#include "workspace/ImportSource.h"

#include "dao/Recordset.h"

namespace workspace {

namespace {

struct Source {
    const char *code;
    const char *description;
    // Becomes ImportFileType; the main window starts with 3, the JVR row.
    std::int32_t type;
    const char *shortName;
};

// The sources this program can load.
constexpr Source kSources[] = {
    {"JVR", "JVR milk recording extract", 3, "JVR"},
    {"VEYRO", "Veyro dataset or archive", 1000, "Veyro"},
};

} // namespace

// The argument has no effect: both values give the full list.
std::shared_ptr<dao::Recordset> YQGetImportSourceADO(bool)
{
    auto list = std::make_shared<dao::Recordset>(dao::Recordset::inMemory());
    list->appendField(QStringLiteral("Code"), dao::ColumnKind::Text, 20);
    list->appendField(QStringLiteral("Description"), dao::ColumnKind::Text, 100);
    list->appendField(QStringLiteral("FullDescription"), dao::ColumnKind::Text, 100);
    list->appendField(QStringLiteral("ImportFileType"), dao::ColumnKind::Long);
    list->appendField(QStringLiteral("ShortDescription"), dao::ColumnKind::Text, 30);
    // The table holds one description, which fills both the Description and FullDescription
    // columns.
    for (const Source &source : kSources) {
        list->addNew();
        list->setValue(QStringLiteral("Code"), QString::fromLatin1(source.code));
        list->setValue(QStringLiteral("Description"), QString::fromLatin1(source.description));
        list->setValue(QStringLiteral("FullDescription"), QString::fromLatin1(source.description));
        list->setValue(QStringLiteral("ImportFileType"), source.type);
        list->setValue(QStringLiteral("ShortDescription"), QString::fromLatin1(source.shortName));
        list->update();
    }
    // Callers receive the list positioned on its first row, JVR.
    list->moveFirst();
    return list;
}

} // namespace workspace
