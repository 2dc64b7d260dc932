#pragma once

#include "veyshared/FileDialogService.h"

#include <QStringList>

namespace app {

// File dialogs of the program, from requests in the common file dialog's terms.
class QtFileDialogService : public vey::FileDialogService {
public:
    QStringList choose(const vey::FileDialogRequest &request, QObject *owner) override;

    // "Desc|*.A;*.B|Other|*.*" -> {"Desc (*.A *.B)", "Other (*.*)"}.
    static QStringList nameFilters(const QString &filter);
};

} // namespace app
