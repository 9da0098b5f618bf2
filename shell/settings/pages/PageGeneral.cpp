/*
 * Builds the General settings page, which has a language combo filled from the language folders,
 * four file-type association boxes with a button that writes them, and three hint check boxes.
 * Load fills the combo and the parallel languageBases vector together, then reads the associations
 * into the boxes, and only then lets ShowTable show the table's entries. Read hands the table back
 * to ReadTable. The association boxes are not in the table: they reach the association store only
 * through Load and the update button.
 */
#include "shell/settings/pages/PageGeneral.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/Lang.h"
#include "common/Paths.h"
#include "ui/LangWindows.h"
#include "shell/settings/pages/PageShared.h"
#include "shell/settings/logic/Pages.h"

using namespace setpage;

TPageGeneral::TPageGeneral(PageShared& with)
    : TSettingsPage(with, "TabGeneral", "Všeobecné", "Všeobecné nastavenia") {
    auto* col = new QVBoxLayout(this);
    QGroupBox* gbLang = Group(this, "GbLang", "Jazyk");
    auto* lang = new QHBoxLayout(gbLang);
    auto* imgLang = Named(new QLabel(gbLang), "ImgLang");
    imgLang->setPixmap(ControlPictures::SubjectPicture(ControlPictures::Subject::Language, 32));
    lang->addWidget(imgLang);
    lblLang = Label(gbLang, "LblLang", "Zvoľte jazyk:");
    lang->addWidget(lblLang);
    cbeLang = Named(new QComboBox(gbLang), "CbeLang");
    cbeLang->setToolTip(U("Zmena jazyka sa vykoná okamžite"));
    cbeLang->setProperty("dynamicItems", true);
    // QComboBox::activated is emitted only on a user choice, not on setCurrentIndex, so showing
    // the stored language from the table does not load it again.
    connect(cbeLang, qOverload<int>(&QComboBox::activated), this, [this](int i) { CbeLangChange(i); });
    lang->addWidget(cbeLang, 1);
    col->addWidget(gbLang);

    QGroupBox* gbReg = Group(this, "GbRegtype", "Registrované typy");
    auto* reg = new QGridLayout(gbReg);
    auto* imgReg = Named(new QLabel(gbReg), "ImgRegtype");
    imgReg->setPixmap(ControlPictures::SubjectPicture(ControlPictures::Subject::FileTypes, 32));
    // The picture spans rows 0-4 in column 0, which covers the four boxes and the button row.
    reg->addWidget(imgReg, 0, 0, 5, 1, Qt::AlignTop);
    static const char* const regNames[4] = {"CheckRegtypePMD", "CheckRegtypePTP", "CheckRegtypePSN", "CheckRegtypePRC"};
    static const char* const regTexts[4] = {".pmd - súbor pásky starých emulátorov", ".ptp - súbor pásky",
                                            ".psn - súbor snapshotu", ".prc - súbor záznamu akcie"};
    // regNames, regTexts, checkRegtype and assoc.checked share one index order, and Load and
    // BtnRegtypeUpdateClick depend on it.
    for (int i = 0; i < 4; ++i) {
        checkRegtype[i] = Check(gbReg, regNames[i], regTexts[i]);
        reg->addWidget(checkRegtype[i], i, 1);
    }
    auto* btnReg = Named(new QPushButton(U("Registrovať Obnoviť"), gbReg), "BtnRegtypeUpdate");
    connect(btnReg, &QPushButton::clicked, this, [this] { BtnRegtypeUpdateClick(); });
    reg->addWidget(btnReg, 4, 1, 1, 1, Qt::AlignRight);
    col->addWidget(gbReg);

    checkHintDbg = Check(this, "CheckHintDbg", "Zobrazovať nápovedu v debuggeri");
    checkShowPlaceBar = Check(this, "CheckShowPlaceBar", "Zobrazovať panel miest v dialógoch súborov");
    checkInfoFS = Check(this, "CheckInfoFS", "Zobrazovať info pred zobrazením na celú obrazovku");
    col->addWidget(checkHintDbg);
    col->addWidget(checkShowPlaceBar);
    col->addWidget(checkInfoFS);
    col->addStretch(1);
    table = {
        // A language chosen is loaded and stored at once (CbeLangChange), not by OK.
        ShownOnly(NameChoice("CbeLang", languageBases, [](auto& v) -> auto& { return v.shell.language; },
                             [](const std::vector<std::string>& bases, const std::string& stored) {
                                 // Each base is paired with itself as the shown name, so the
                                 // stored name is matched against base names. Because Load fills
                                 // the combo rows and languageBases in step, the index that comes
                                 // back is the combo row.
                                 std::vector<LanguageEntry> entries;
                                 for (const std::string& b : bases) entries.push_back({b, b});
                                 return FindLanguage(entries, stored);
                             })),
        Flag("CheckHintDbg", [](auto& v) -> auto& { return v.machine.general.showHintInDebugger; }),
        Flag("CheckShowPlaceBar", [](auto& v) -> auto& { return v.shell.showPlaceBar; }),
        Flag("CheckInfoFS", [](auto& v) -> auto& { return v.shell.infoOnFullScreen; }),
    };
}

void TPageGeneral::Load(const SettingsValue& v) {
    // Both are cleared together so that combo row i always stays languageBases[i], which
    // CbeLangChange relies on.
    cbeLang->clear();
    languageBases.clear();
    for (const std::string& folder : LanguageFolders())
    for (const LanguageEntry& e : LanguageEntries(ListLanguageFiles(folder))) {
        // A language of an earlier folder hides the same one of a later folder.
        if (std::find(languageBases.begin(), languageBases.end(), e.baseName) != languageBases.end()) continue;
        // The flag picture sits in the same folder and is named after the base, e.g. folder + "en"
        // + ".bmp".
        const QString flag = Q(folder + e.baseName + ".bmp");
        QPixmap picture;
        if (QFileInfo::exists(flag) && picture.load(flag)) {
            // Magenta pixels become transparent in the icon.
            picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255)));
            cbeLang->addItem(QIcon(picture), Q(e.shownName));
        } else {
            cbeLang->addItem(Q(e.shownName));
        }
        languageBases.push_back(e.baseName);
    }
    // When no language file is found in any folder, the combo and its label are disabled.
    cbeLang->setEnabled(cbeLang->count() > 0);
    lblLang->setEnabled(cbeLang->count() > 0);

    // A store is opened for this read only; the unique_ptr releases it when Load returns.
    std::unique_ptr<AssociationStore> store = shared.AssociationStoreNow();
    ReadAssociations(*store, assoc);
    for (int i = 0; i < 4; ++i) checkRegtype[i]->setChecked(assoc.checked[i]);
    // The table is shown last, after the combo is filled, so the language entry can find the
    // stored name among the rows.
    ShowTable(*this, table, v);
}

void TPageGeneral::Read(SettingsValue& v) const { ReadTable(*this, table, v); }

void TPageGeneral::CbeLangChange(int index) {
    // Rejects -1 and any row beyond languageBases, so a stale index loads nothing.
    if (index < 0 || index >= static_cast<int>(languageBases.size())) return;
    // The real base name, so that "en.old" stays "en.old".
    const std::string name = languageBases[index];
    LoadLanguage(name);
    emit LanguageChanged(name);
}

void TPageGeneral::BtnRegtypeUpdateClick() {
    // The boxes are copied into assoc first, so assoc holds exactly what is written. The running
    // executable's path goes along with them.
    for (int i = 0; i < 4; ++i) assoc.checked[i] = checkRegtype[i]->isChecked();
    std::unique_ptr<AssociationStore> store = shared.AssociationStoreNow();
    UpdateAssociations(*store, assoc, S(QCoreApplication::applicationFilePath()));
}
