/*
 * Supplies the addresses and texts behind the main window's links and opens a chosen target on the
 * desktop. The link set starts from built-in values, which an ini file in the program folder may
 * replace key by key; the page and download lookups then work on that filled struct alone. Opening
 * goes to an installed opener if there is one and to the desktop otherwise, so a replacement
 * opener takes effect for calls made after it is set.
 */
#include "workspace/frmMainLinks.h"

#include "veyshared/IniSettings.h"
#include "veyshared/ProgramFolderFiles.h"

#include <QDesktopServices>
#include <QUrl>

namespace workspace {

namespace {

// Holds the one opener of the process, made at first use and empty until setDocumentOpener fills
// it; empty means the desktop opens the target.
DocumentOpener &installedOpener()
{
    static DocumentOpener opener;
    return opener;
}

} // namespace

MainWindowLinks LoadMainWindowLinks()
{
    MainWindowLinks links;
    // The order must follow kLogoTags, since pages and tags are matched by index alone: the fourth
    // page belongs to ORLBPLQ.
    links.logoPages = {QStringLiteral("https://www.example.org/veyro"),
                       QStringLiteral("https://www.example.org/zarvovet"),
                       QStringLiteral("https://www.example.org/lwrs"),
                       QStringLiteral("https://www.example.org/plq"),
                       QStringLiteral("https://www.example.org/kelms"),
                       QStringLiteral("https://www.example.org/orlb")};
    links.updateHost = QStringLiteral("https://downloads.example.org");
    links.updateLinkText = QStringLiteral("www.example.org");
    links.supportNumber = QStringLiteral("000 0000 0000");
    links.notice = QStringLiteral("This program is provided for the PLQ mastitis scheme.");

    const std::optional<QByteArray> text = vey::ReadProgramFolderFile(QStringLiteral("MainWindowLinks.ini"));
    // Without the ini file the built-in values stand as they are.
    if (!text)
        return links;
    const vey::IniSettings settings(*text);
    const auto take = [&settings](const QString &key, QString &value) {
        // Tested first, so that a key the ini file leaves out keeps its built-in value.
        if (settings.contains(QStringLiteral("Links/") + key))
            value = settings.value(QStringLiteral("Links/") + key);
    };
    // The tag itself is the key: Links/KELMS replaces logoPages[4].
    for (size_t i = 0; i < kLogoTags.size(); ++i)
        take(kLogoTags[i], links.logoPages[i]);
    take(QStringLiteral("UpdateHost"), links.updateHost);
    take(QStringLiteral("UpdateLinkText"), links.updateLinkText);
    take(QStringLiteral("SupportNumber"), links.supportNumber);
    take(QStringLiteral("Notice"), links.notice);
    return links;
}

QString LogoPage(const MainWindowLinks &links, const QString &tag)
{
    for (size_t i = 0; i < kLogoTags.size(); ++i) {
        if (kLogoTags[i] == tag)
            return links.logoPages[i];
    }
    return {};
}

QString UpdateDownloadAddress(const MainWindowLinks &links)
{
    // The path brings its own leading slash, so the host is written without one at its end.
    return links.updateHost + QStringLiteral("/JVR_PLQ_Converter/JVR_PLQ_Converter_Update.exe");
}

void OpenDocument(const QString &target)
{
    // LogoPage gives an empty page for an unknown tag, and passing that on does nothing.
    if (target.isEmpty())
        return;
    if (const DocumentOpener &opener = installedOpener()) {
        opener(target);
        return;
    }
    // fromUserInput also takes a host name without a scheme or an absolute file path and makes a
    // full URL of it.
    const QUrl url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

DocumentOpener setDocumentOpener(DocumentOpener opener)
{
    // The old opener is handed back so that a caller can reinstall it; installing an empty one
    // returns to the desktop.
    DocumentOpener previous = std::move(installedOpener());
    installedOpener() = std::move(opener);
    return previous;
}

} // namespace workspace
