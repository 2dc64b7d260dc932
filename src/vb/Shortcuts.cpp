/*
 * Looks a name up in an environment list split at commas and trimmed; the comparison is exact,
 * letter case included.
 */
#include "vb/Shortcuts.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace vb {

bool shortcutOn(const char *name)
{
    static const QList<QByteArray> without = [] {
        QList<QByteArray> names = qgetenv("JVR_BENCH_WITHOUT").split(',');
        for (QByteArray &one : names)
            one = one.trimmed();
        return names;
    }();
    return !without.contains(QByteArray(name));
}

} // namespace vb
