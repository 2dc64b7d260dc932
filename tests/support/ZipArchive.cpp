/*
 * Builds zip archives through libzip and patches the size they declare, so a test can have an
 * archive whose headers contradict its content.
 */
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
    // libzip reads the member files here, not when they are added, so they must still exist at
    // this call.
    ASSERT_EQ(zip_close(zip), 0);
}

void declareFirstMemberSize(const QString &archive, quint32 size)
{
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const auto put = [&bytes, size](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    // The size stands 22 bytes into a local header and 24 into a central one, low byte first:
    // 0xF0000000 is stored as 00 00 00 F0.
    put(22);
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    put(central + 24);
    file.seek(0);
    file.write(bytes);
}

} // namespace testsupport
