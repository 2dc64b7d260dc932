// The import source choice of the hidden options button.
#include "workspace/frmMain.h"

#include "controls/frmGetParams.h"
#include "controls/veyCombo.h"
#include "dao/Recordset.h"
#include "import/ImportModes.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/ProgramObjects.h"
#include "workspace/ImportSource.h"

#include <QComboBox>
#include <QCoreApplication>

namespace workspace {

namespace {

// Starts out with the real modal dialog, so the program works without anyone installing a runner.
frmMain::ParamsDialogRunner &sourceDialogRunner()
{
    static frmMain::ParamsDialogRunner runner = [](controls::frmGetParams &dialog) { dialog.exec(); };
    return runner;
}

} // namespace

frmMain::ParamsDialogRunner frmMain::setSourceDialogRunner(ParamsDialogRunner runner)
{
    ParamsDialogRunner previous = std::move(sourceDialogRunner());
    // An empty runner puts the modal dialog back instead of leaving nothing to call.
    sourceDialogRunner() = runner ? std::move(runner) : [](controls::frmGetParams &dialog) { dialog.exec(); };
    return previous;
}

// Fills a one-combo dialog with the import sources, shows it, and reads the answer from the global
// g_vntParamOne. A changed source sets the mode and source name first and then makes a new import
// object.
void frmMain::cmdOptions_Click()
{
    controls::frmGetParams dialog(this);
    controls::GetParamsSetUp setUp;
    setUp.strFormCaption = QStringLiteral("Import File Data Source");
    setUp.strParamOneIn = QStringLiteral("Source");
    setUp.lngCommit0Proceed1 = 0;
    setUp.strParamOneBoxTypeIn = QStringLiteral("Combo");
    setUp.strParamOneCodeField = QStringLiteral("Code");
    setUp.strParamTwoCodeField = QStringLiteral("Code");
    setUp.strParamOneDescField = QStringLiteral("Description");
    setUp.strParamTwoDescField = QStringLiteral("FullDescription");
    setUp.lngHelpContextIDIn = 0;
    setUp.lngLblAutoSizeMax = 1515;
    setUp.strParamThreeBoxTypeIn = QStringLiteral("K");
    dialog.frmGetParamsSetUpParams(setUp);

    std::shared_ptr<dao::Recordset> sources = YQGetImportSourceADO(true);
    dialog.veyGPcboParamOne->setADORecordset(sources);
    dialog.veyGPcboParamOne->setListField(QStringLiteral("Description"));
    // Wider by 3000 twips' worth and 500 twips further left, so the descriptions fit.
    QComboBox *combo = dialog.cboParamOne;
    // At 15 twips to the pixel, x drops by 33 (500 / 15 cut to a whole number) and the width is
    // set to 200, whatever it was before.
    combo->setGeometry(combo->x() - 500 / 15, combo->y(), 3000 / 15, combo->height());
    // The first source is offered as the ready-made choice.
    sources->moveFirst();
    dialog.veyGPcboParamOne->SetText(sources->value(QStringLiteral("Description")).toString());

    QCoreApplication::processEvents();
    sourceDialogRunner()(dialog);
    QCoreApplication::processEvents();

    // An empty answer means no source was chosen, and mode and import object stay as they are.
    if (!controls::g_vntParamOne.isEmpty()) {
        // Places the recordset on the row with the chosen code, which the reads below depend on;
        // without a match nothing changes.
        if (vey::program().DAOFuncs->AlignADORS(*sources, controls::g_vntParamOne.toString(), QStringLiteral("Code"))) {
            m_lngImportFileType = sources->value(QStringLiteral("ImportFileType")).toLong();
            // The table's number for this source is translated into the import mode, and only this
            // source keeps a name of its own.
            if (m_lngImportFileType == import::kSourceFamilyDataset) {
                m_lngImportFileType = import::kModeFamilyDataset;
                m_strSourceName = sources->value(QStringLiteral("ShortDescription")).toString();
            } else {
                m_strSourceName.clear();
            }
            CreateImporter();
        }
        // The global is shared with other parameter dialogs, so the answer is cleared once used.
        controls::g_vntParamOne = vb::Variant();
    }
    sources->close();
}

} // namespace workspace
