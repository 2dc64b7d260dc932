#pragma once

#include <QString>

// The few rich-text control words the dialog's information pages are written with (\par, \qc,
// \ql, \cf<n> with a red/blue colour table, \fs<half-points>, \b, \b0, \ul, \ul0), turned into the
// HTML a Qt text box shows.
namespace controls {

QString richTextToHtml(const QString &rtf);

} // namespace controls
