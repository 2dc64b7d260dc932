/*
 * Turns a request for file names into a modal Qt dialog and hands back the chosen paths. The
 * request's "|" separated filter text is first rewritten as Qt name filters; the kind of request
 * then sets the accept and file modes, and the default extension and file name are filled in
 * before the dialog runs. A cancelled dialog gives an empty list.
 */
#include "app/QtFileDialogService.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include <algorithm>

namespace app {

QStringList QtFileDialogService::nameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts go in pairs, description then patterns: "Data|*.QDF;*.TXT" becomes "Data (*.QDF
    // *.TXT)". A last part without a partner is dropped, so an empty filter gives no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        // The dialog shows the patterns in brackets after the description: a description that
        // already ends in its own bracketed hint would show the patterns twice.
        QString description = parts[i].trimmed();
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QStringList QtFileDialogService::choose(const vey::FileDialogRequest &request, QObject *owner)
{
    // An owner that is null or no widget leaves the dialog without a parent.
    QFileDialog dialog(qobject_cast<QWidget *>(owner), request.title, request.initialFolder);
    const QStringList filters = nameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1 and is held to the nearest end when out of range: with three
        // filters, 0 selects the first and 9 the last.
        const qsizetype index = std::clamp<qsizetype>(request.filterIndex, 1, filters.size()) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    // The program's patterns are written in capitals ("*.QDF"); match names whatever their case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    switch (request.kind) {
    case vey::FileDialogRequest::Kind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case vey::FileDialogRequest::Kind::OpenMany:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case vey::FileDialogRequest::Kind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        break;
    }
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace app
