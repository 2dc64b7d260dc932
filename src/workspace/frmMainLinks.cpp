#include "workspace/frmMainLinks.h"

#include "veyshared/FileAndPath.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace workspace {

namespace {

DocumentOpener &installedOpener()
{
    static DocumentOpener opener;
    return opener;
}

} // namespace

MainWindowLinks LoadMainWindowLinks()
{
    MainWindowLinks links;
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

    const QString file = vey::FileAndPath::ProgramFolder() + QStringLiteral("/MainWindowLinks.ini");
    if (!QFileInfo(file).isFile())
        return links;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Links"));
    for (size_t i = 0; i < kLogoTags.size(); ++i)
        links.logoPages[i] = settings.value(kLogoTags[i], links.logoPages[i]).toString();
    links.updateHost = settings.value(QStringLiteral("UpdateHost"), links.updateHost).toString();
    links.updateLinkText = settings.value(QStringLiteral("UpdateLinkText"), links.updateLinkText).toString();
    links.supportNumber = settings.value(QStringLiteral("SupportNumber"), links.supportNumber).toString();
    links.notice = settings.value(QStringLiteral("Notice"), links.notice).toString();
    settings.endGroup();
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
    return links.updateHost + QStringLiteral("/JVR_PLQ_Converter/JVR_PLQ_Converter_Update.exe");
}

void OpenDocument(const QString &target)
{
    if (target.isEmpty())
        return;
    if (const DocumentOpener &opener = installedOpener()) {
        opener(target);
        return;
    }
    const QUrl url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

DocumentOpener setDocumentOpener(DocumentOpener opener)
{
    DocumentOpener previous = std::move(installedOpener());
    installedOpener() = std::move(opener);
    return previous;
}

} // namespace workspace
