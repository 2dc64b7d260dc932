#include "support/ZipArchive.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

namespace testsupport {

void writeZip(const QString &archive, const QList<QPair<QString, QString>> &members)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, file] : members) {
        zip_source_t *source = zip_source_file(zip, QFile::encodeName(file).constData(), 0, -1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

} // namespace testsupport
