/*
 * Builds the Display page: drawing mode, Half-Pass emphasis, colour profile, palette, four
 * attribute colour pickers and the video interrupt box. The combos are bound to DisplayChoice
 * entries made by ShownDisplay and written back with ReadDisplay, not to fields of the screen
 * settings directly. The enabling follows a chain: the mode enables the emphasis, the colour
 * profile enables the palette, and both enable the pickers. The pickers are followers that are
 * filled again from the loaded value.
 */
#include "shell/settings/pages/PageDisplay.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "machine/owner/ColorTable.h"
#include "shell/settings/logic/Pages.h"
#include "shell/settings/pages/PageWidgets.h"

using namespace setpage;

TPageDisplay::TPageDisplay(PageShared& with)
    : TSettingsPage(with, "TabDisplay", "Obrazovka", "Nastavenie spôsobu zobrazovania...") {
    auto* col = new QVBoxLayout(this);
    QLabel* lblDispMode = Label(this, "LblDispMode", "Režim vykresľovania vo fullscreen móde a násobkoch zväčšenia v okne:");
    lblDispMode->setWordWrap(true);
    col->addWidget(lblDispMode);
    cbDispMode = Combo(this, "CbDispMode", {"Plné zobrazenie", "Half-Pass", "LCD Emulácia"});
    // activated fires only for user picks, so Load calls the change handlers itself.
    connect(cbDispMode, qOverload<int>(&QComboBox::activated), this, [this] { CbDispModeChange(); });
    col->addWidget(cbDispMode);
    lblHalfpass = Label(this, "LblHalfpass", "Miera zdôraznenia v Half-Pass režime:");
    col->addWidget(lblHalfpass);
    cbHalfpass = Combo(this, "CbHalfpass", {"75% jasu aktuálneho riadku", "50% jasu aktuálneho riadku",
                                             "25% jasu aktuálneho riadku", "polriadok úplne vynechaný"});
    col->addWidget(cbHalfpass);
    col->addWidget(Label(this, "LblColor", "Farebný profil:"));
    cbColor = Combo(this, "CbColor", {"Iba biela", "Štandardné so zníženým jasom a blikaním", "Farebné", "ColorAce"});
    connect(cbColor, qOverload<int>(&QComboBox::activated), this, [this] { CbColorChange(); });
    col->addWidget(cbColor);
    lblPallette = Label(this, "LblPallette", "Paleta farieb:");
    col->addWidget(lblPallette);
    cbPallette = Combo(this, "CbPallette", {"RGB výstup", "Video výstup", "Vlastná"});
    connect(cbPallette, qOverload<int>(&QComboBox::activated), this, [this] { CbPalletteChange(); });
    col->addWidget(cbPallette);
    QGroupBox* gb = Group(this, "GbAttr", "Atribúty ");
    auto* grid = new QGridLayout(gb);
    static const char* const lbls[4] = {"LblAttr00", "LblAttr01", "LblAttr10", "LblAttr11"};
    static const char* const lblTexts[4] = {"Atribút 00:", "Atribút 01:", "Atribút 10:", "Atribút 11:"};
    static const char* const cbs[4] = {"CbAttr00", "CbAttr01", "CbAttr10", "CbAttr11"};
    for (int i = 0; i < 4; ++i) {
        lblAttr[i] = Label(gb, lbls[i], lblTexts[i]);
        cbAttr[i] = Named(new QComboBox(gb), cbs[i]);
        cbAttr[i]->setProperty("dynamicItems", true);  // colour names
        for (int n = 0; n < 16; ++n)
            cbAttr[i]->addItem(QIcon(Swatch(TableColor(n), 14, 14)), QLatin1String(ColorTable::ColorNameFromIndex(n)));
        cbAttr[i]->setItemText(15, QStringLiteral("white"));
        // Lays the pickers out in a 2x2 grid. For example, i=2 sits in row 1, columns 0-1, and i=3
        // in row 1, columns 2-3.
        grid->addWidget(lblAttr[i], i / 2, (i % 2) * 2);
        grid->addWidget(cbAttr[i], i / 2, (i % 2) * 2 + 1);
    }
    col->addWidget(gb);
    checkIntVideoCPU = Check(this, "CheckIntVideoCPU", "Prerušenie od Video procesora");
    col->addWidget(checkIntVideoCPU);
    // The combos stand for the entries of the screen settings (DisplayChoice),
    // each read back through ReadDisplay: the emphasis counts only with
    // Half-Pass chosen, the colours only with the user's palette.
    auto entry = [](const char* control, auto field) {
        return Bound{{control},
                     [field](const SettingsValue& v) {
                         // Each access rebuilds the whole DisplayChoice from the screen settings.
                         const DisplayChoice d = ShownDisplay(v.machine.screen);
                         return int(field(d));
                     },
                     [field](SettingsValue& v, int x) {
                         // The setter changes one entry and writes the whole choice back, so every
                         // table entry read sees the entries read before it.
                         DisplayChoice d = ShownDisplay(v.machine.screen);
                         field(d) = x;
                         ReadDisplay(d, v.machine.screen);
                     }};
    };
    table = {
        entry("CbDispMode", [](auto& d) -> auto& { return d.displayMode; }),
        entry("CbHalfpass", [](auto& d) -> auto& { return d.halfPass; }),
        entry("CbColor", [](auto& d) -> auto& { return d.colorProfile; }),
        entry("CbPallette", [](auto& d) -> auto& { return d.palette; }),
        Flag("CheckIntVideoCPU", [](auto& v) -> auto& { return v.machine.screen.videoCpuInterrupt; }),
    };
    // The pickers show the colours of the profile and palette chosen, the
    // user's (as loaded) with "color" and "defined".
    for (int i = 0; i < 4; ++i) {
        Bound b = entry(cbs[i], [i](auto& d) -> auto& { return d.userColors[i]; });
        // The getter shows the colours of the preset row for the profile and palette, rather than
        // the stored user colours. The setter still writes userColors[i].
        b.get = [i](const SettingsValue& v) {
            const DisplayChoice d = ShownDisplay(v.machine.screen);
            int colors[4];
            // Under "color", palette entry 2 gives row 2+2=4, which holds the user colours.
            PresetColors(PresetRow(d.colorProfile, d.palette), d.userColors, colors);
            return colors[i];
        };
        // Following marks the picker as one that ShowFollowers refills.
        table.push_back(Following(std::move(b)));
    }
    col->addStretch(1);
}

void TPageDisplay::Load(const SettingsValue& v) {
    // Keeps the loaded value so later profile or palette changes can refill the pickers from it.
    loaded = v;
    ShowTable(*this, table, v);
    CbDispModeChange();
    CbColorChange();
}

void TPageDisplay::CbDispModeChange() {
    // Only Half-Pass, entry 1, enables the emphasis.
    const bool on = cbDispMode->currentIndex() == 1;
    lblHalfpass->setEnabled(on);
    cbHalfpass->setEnabled(on);
}

void TPageDisplay::CbColorChange() {
    const bool on = cbColor->currentIndex() == 2;
    lblPallette->setEnabled(on);
    cbPallette->setEnabled(on);
    // The pickers depend on the profile as well as the palette, so their enabling is worked out
    // again here.
    CbPalletteChange();
}

void TPageDisplay::CbPalletteChange() {
    const bool defined = cbColor->currentIndex() == 2 && cbPallette->currentIndex() == 2;
    for (int i = 0; i < 4; ++i) {
        lblAttr[i]->setEnabled(defined);
        cbAttr[i]->setEnabled(defined);
    }
    // Refills the pickers from the value as loaded, not from the combos' current state.
    ShowFollowers(*this, table, loaded);
}

void TPageDisplay::Read(SettingsValue& v) const { ReadTable(*this, table, v); }
