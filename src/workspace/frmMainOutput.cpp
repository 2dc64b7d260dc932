// The Output: the mastitis rates CSV written for a chosen end date, then the dataset discarded.
#include "workspace/frmMain.h"

#include "analysis/MastitisRatesExport.h"
#include "appcore/Messages.h"
#include "controls/frmGetParams.h"
#include "import/CImportFile.h"
#include "vb/Format.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>

namespace workspace {

namespace {

const QString kOutputKey = QStringLiteral("MastitisCSV");

frmMain::ExportDateAsker &exportDateAsker()
{
    static frmMain::ExportDateAsker asker = &controls::frmGetParams::Ask;
    return asker;
}

} // namespace

frmMain::ExportDateAsker frmMain::setExportDateAsker(ExportDateAsker asker)
{
    ExportDateAsker previous = std::move(exportDateAsker());
    exportDateAsker() = asker ? std::move(asker) : ExportDateAsker(&controls::frmGetParams::Ask);
    return previous;
}

void frmMain::cmdOutput_Click()
{
    setBusy(true);
    ShowProcessFrame(QStringLiteral("Export Data CSV"), {});
    if (ExportAnalysisData()) {
        ShowProcessFrame(QStringLiteral("Clean Import Files"), {});
        CloseDataSetAndClearSpool();
        ResetForNextLoad();
    }
    HideProcessFrame();
    setBusy(false);
}

bool frmMain::ExportAnalysisData()
{
    vey::ProgramObjects &p = vey::program();
    controls::GetParamsSetUp setUp;
    setUp.strFormCaption = QStringLiteral("Select Rates Export Date");
    setUp.strParamOneIn = QStringLiteral("Export Date");
    setUp.strParamOneDefaultIn = vb::formatDate(p.g->g_dtmToday, QStringLiteral("dd/mm/yyyy"));
    setUp.lngCommit0Proceed1 = 1;
    setUp.strParamOneBoxTypeIn = QStringLiteral("D");
    setUp.strParamOneCodeField = QStringLiteral("Code");
    setUp.strParamTwoCodeField = QStringLiteral("Code");
    setUp.strParamOneDescField = QStringLiteral("FullDescription");
    setUp.strParamTwoDescField = QStringLiteral("FullDescription");
    setUp.lngHelpContextIDIn = 0;
    setUp.lngLblAutoSizeMax = 1515;
    setUp.strParamThreeBoxTypeIn = QStringLiteral("K");
    const vb::Variant chosenDate = exportDateAsker()(setUp, this);
    controls::g_vntParamOne = vb::Variant();
    if (chosenDate.isEmpty())
        return false;

    // A save dialog of its own: a new name may be typed, and an existing file is replaced only
    // after the usual question.
    vey::FileDialogRequest request;
    request.kind = vey::FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Select Export File");
    request.filter = QStringLiteral("Mastitis Rates CSV|*.CSV");
    request.filterIndex = 1;
    request.defaultExt = QStringLiteral("csv");
    request.initialFolder = p.fp->GetDataExportLocation(kOutputKey, true);
    request.fileName = m_strDataSetUID + QStringLiteral(".CSV");
    request.confirmOverwrite = true;
    const QStringList answer = vey::fileDialogService().choose(request, this);
    if (answer.isEmpty())
        return false;

    QString path = answer.first();
    repaint();
    ShowProcessFrame(QStringLiteral("Export Data"), QStringLiteral("Exporting Mastitis Data to CSV........"));
    QCoreApplication::processEvents();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    vb::Date endDate = chosenDate.toDate();
    QString stockType = p.g->g_strMainBreedingStockType;
    QLabel *first = m_lblProgress[0];
    QLabel *second = m_lblProgress[1];
    auto caption = [](QLabel *label) {
        return [label](const QString &text) {
            if (!text.isEmpty()) {
                label->setText(text);
                QCoreApplication::processEvents();
            }
        };
    };
    const bool written = analysis::ExportMastitisRatesCSV(endDate, stockType, path, 6, caption(first), caption(second));
    QGuiApplication::restoreOverrideCursor();
    if (written) {
        const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        p.fp->WriteDataExportLocation(kOutputKey, path.left(std::max<qsizetype>(cut, 0)));
    }
    HideProcessFrame();
    return written;
}

} // namespace workspace
