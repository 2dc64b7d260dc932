#pragma once

#include <QString>
#include <array>
#include <functional>

namespace workspace {

// The addresses and texts the main window shows and opens. They are settings of the program:
// "<program folder>/MainWindowLinks.ini" may replace any of them; otherwise neutral values apply.
struct MainWindowLinks {
    // Pages behind the six logos, in the order of their tags.
    std::array<QString, 6> logoPages;
    QString updateHost;        // the update download is this followed by the update file's path
    QString updateLinkText;    // the address shown as the update link
    QString supportNumber;
    QString notice;            // the ownership notice at the foot of the window
};

// The logo tags, in index order.
inline const std::array<QString, 6> kLogoTags = {
    QStringLiteral("VEYRO"), QStringLiteral("ZARVOVET"), QStringLiteral("LWRS"),
    QStringLiteral("ORLBPLQ"), QStringLiteral("KELMS"),  QStringLiteral("ORLB")};

MainWindowLinks LoadMainWindowLinks();

// The page of a logo tag; empty for a tag outside the table.
QString LogoPage(const MainWindowLinks &links, const QString &tag);

// The update download: the update host followed by the program's update file.
QString UpdateDownloadAddress(const MainWindowLinks &links);

// Opens a file or web address through the desktop, never through a shell. The result is not
// checked. Tests install an opener of their own.
void OpenDocument(const QString &target);
using DocumentOpener = std::function<void(const QString &target)>;
DocumentOpener setDocumentOpener(DocumentOpener opener);

} // namespace workspace
