/*
 * Builds the sound page and binds its controls to the sound settings through a table of Bound
 * entries, which Load shows and Read writes back. Reading the device list starts the sound
 * library. So when no device was stored and the page is hidden, the list waits for showEvent.
 * listed records whether the list was filled since the last Load. loading stops the radio handler
 * while Load sets the host API. Mute and the sound-interface choice decide which sliders are
 * enabled.
 */
#include "shell/settings/pages/PageSound.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include "machine/sound/SoundDevices.h"
#include "shell/settings/logic/Pages.h"
#include "shell/settings/pages/PageWidgets.h"

using namespace setpage;

namespace {
// True when the host API list has an entry of this type.
bool SoundHostApiPresent(int type) {
    for (const SoundHostApiEntry& api : SoundHostApis())
        if (api.type == type) return true;
    return false;
}
}  // namespace

TPageSound::TPageSound(PageShared& with)
    : TSettingsPage(with, "TabSound", "Zvuk", "Nastavenie zvukového výstupu emulátora...") {
    auto* col = new QVBoxLayout(this);
    QGroupBox* gbOut = Group(this, "GbOutType", "Typ výstupu ");
    auto* out = new QHBoxLayout(gbOut);
    // The two host APIs of this system: ALSA and JACK.
    radioWO = Radio(gbOut, "RadioWO", "ALSA");
    radioDS = Radio(gbOut, "RadioDS", "JACK");
    // toggled fires for the radio turned off too; only the one turned on refills the list.
    for (QRadioButton* r : {radioWO, radioDS})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !loading) OutTypeClick();
        });
    out->addWidget(radioWO);
    out->addWidget(radioDS);
    col->addWidget(gbOut);
    col->addWidget(Label(this, "LblAudioDevice", "Zvukové zariadenie:"));
    cbAudioDevice = Named(new QComboBox(this), "CbAudioDevice");
    cbAudioDevice->setProperty("dynamicItems", true);
    col->addWidget(cbAudioDevice);
    lblNoAudioDevice = Label(this, "LblNoAudioDevice",
                             "Pre tento typ výstupu sa nenašlo žiadne zvukové zariadenie: emulátor beží bez zvuku.");
    lblNoAudioDevice->setWordWrap(true);
    lblNoAudioDevice->hide();
    col->addWidget(lblNoAudioDevice);
    QGroupBox* gbVol = Group(this, "GbVolume", "Hlasitosť:");
    auto* grid = new QGridLayout(gbVol);
    checkMute = Check(gbVol, "CheckMute", "Stlmiť");
    connect(checkMute, &QCheckBox::toggled, this, [this] { CheckMuteClick(); });
    grid->addWidget(checkMute, 0, 0, 1, 2);
    // Each slider runs 0 to 100 in steps of 10, with its value as a tooltip. The label is returned
    // as well, so the sound interface's label can be enabled with its slider.
    auto track = [gbVol, grid](const char* lblName, const char* lblText, const char* name, int row) {
        QLabel* l = Label(gbVol, lblName, lblText);
        auto* t = Named(new QSlider(Qt::Horizontal, gbVol), name);
        t->setRange(0, 100);
        t->setPageStep(10);
        t->setProperty("dynamicText", true);
        QObject::connect(t, &QSlider::valueChanged, t, [t](int v) { t->setToolTip(QString::asprintf("%i", v)); });
        grid->addWidget(l, row, 0);
        grid->addWidget(t, row, 1);
        return std::make_pair(l, t);
    };
    trackSpeaker = track("LblVolumeSpeaker", "Akustický menič:", "TrackVolumeSpeaker", 1).second;
    trackTape = track("LblVolumeTape", "Magnetofón:", "TrackVolumeTape", 2).second;
    auto musicIf = track("LblVolumeMusicIF", "Zvukový interface:", "TrackVolumeMusicIF", 3);
    lblVolumeMusicIF = musicIf.first;
    trackMusicIF = musicIf.second;
    col->addWidget(gbVol);
    col->addWidget(Label(this, "LblMusicIF", "Zvukový interface:"));
    cbMusicIF = Combo(this, "CbMusicIF", {"Žiadny", "Musica (značne zaťažuje CPU!)", "MIF 85"});
    // Picking "none" or an interface re-runs the enabling of the interface slider.
    connect(cbMusicIF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { CheckMuteClick(); });
    col->addWidget(cbMusicIF);
    col->addStretch(1);

    // A volume missing from the value shows as its default.
    auto volume = [](const char* control, std::optional<int> SoundSettings::*field, int def) {
        return Bound{{control}, [field, def](const SettingsValue& v) { return (v.machine.sound.*field).value_or(def); },
                     [field](SettingsValue& v, int x) { v.machine.sound.*field = x; }};
    };
    table = {
        Bound{{"RadioWO", "RadioDS"}, [](const SettingsValue& v) { return int(v.machine.sound.directSound); },
              [](SettingsValue& v, int api) { v.machine.sound.directSound = api == 1; },
              [this](int api) {
                  loading = true;  // the device list follows below
                  // A checked auto-exclusive radio cannot be unchecked directly. Switching that
                  // off lets both be cleared before the chosen one is checked.
                  radioWO->setAutoExclusive(false);
                  radioDS->setAutoExclusive(false);
                  radioWO->setChecked(false);
                  radioDS->setChecked(false);
                  radioWO->setAutoExclusive(true);
                  radioDS->setAutoExclusive(true);
                  (api == 1 ? radioDS : radioWO)->setChecked(true);
                  loading = false;
              }},
        // The items carry the devices' numbers; with no device listed the stored one stays.
        Bound{{"CbAudioDevice"}, [](const SettingsValue& v) { return v.machine.sound.deviceIndex; },
              [](SettingsValue& v, int device) {
                  if (device >= 0) v.machine.sound.deviceIndex = device;
              },
              [this](int device) {
                  // The stored device number is what ChooseSoundDevice later preselects. Load
                  // marks the list unread.
                  deviceTag = device;
                  listed = false;
                  // The device chosen here (OK writes it) is the one the start chose.
                  if (deviceTag != kSoundDeviceNone || isVisible()) {
                      ListDevices();
                  } else {
                      // No device was found before: the list is read when the page is shown,
                      // which starts the sound library only then.
                      cbAudioDevice->clear();
                      lblNoAudioDevice->hide();
                      // With the list unread, JACK can be chosen only if it is already checked.
                      radioDS->setEnabled(radioDS->isChecked());
                  }
              }},
        volume("TrackVolumeSpeaker", &SoundSettings::volumeSpeaker, 90),
        volume("TrackVolumeTape", &SoundSettings::volumeTape, 50),
        volume("TrackVolumeMusicIF", &SoundSettings::volumeSoundIf, 90),
        // No interface chosen is none.
        Bound{{"CbMusicIF"}, [](const SettingsValue& v) { return int(v.machine.sound.soundIf); },
              [](SettingsValue& v, int x) { v.machine.sound.soundIf = SoundInterface(x < 0 ? 0 : x); }},
        Flag("CheckMute", [](auto& v) -> auto& { return v.machine.sound.mute; }),
    };
}

void TPageSound::Load(const SettingsValue& v) {
    // toggled fires only on a change, so the slider states are set explicitly.
    ShowTable(*this, table, v);
    CheckMuteClick();
}

void TPageSound::ListDevices() {
    // Set first, since a later show would otherwise read the list again.
    listed = true;
    // The second host API only where it is present (or already chosen).
    radioDS->setEnabled(radioDS->isChecked() || SoundHostApiPresent(SoundHostApiType(true)));
    OutTypeClick();
}

void TPageSound::showEvent(QShowEvent* event) {
    TSettingsPage::showEvent(event);
    if (!listed) ListDevices();  // a choice made here is written by OK
}

void TPageSound::OutTypeClick() {
    listed = true;
    const int type = SoundHostApiType(radioDS->isChecked());
    std::vector<SoundDeviceEntry> devices = SoundDevicesOfHostApi(type);
    // The choice starts from the stored device and the API's default output. Each item carries its
    // device number as data.
    const SoundDeviceChoice choice = ChooseSoundDevice(devices, deviceTag, SoundDefaultOutputDevice(type));
    cbAudioDevice->clear();
    for (const SoundDeviceItem& item : choice.items) cbAudioDevice->addItem(Q(item.name), item.number);
    cbAudioDevice->setCurrentIndex(choice.selected);
    // An empty list shows the note that the emulator runs without sound.
    lblNoAudioDevice->setVisible(cbAudioDevice->count() == 0);
}

void TPageSound::CheckMuteClick() {
    // The volumes apply only when not muted; the interface volume also needs an interface (index
    // above 0).
    const bool on = !checkMute->isChecked();
    trackSpeaker->setEnabled(on);
    trackTape->setEnabled(on);
    const bool sif = on && cbMusicIF->currentIndex() > 0;
    trackMusicIF->setEnabled(sif);
    lblVolumeMusicIF->setEnabled(sif);
}

void TPageSound::SetMute(bool mute) {
    checkMute->setChecked(mute);
    // Covers the case where mute was already at this value and toggled did not fire.
    CheckMuteClick();
}

bool TPageSound::Muted() const { return checkMute->isChecked(); }

void TPageSound::ClearSoundInterface() {
    // The page counts as touched only when an interface was actually cleared.
    if (cbMusicIF->currentIndex() != 0) touched = true;
    cbMusicIF->setCurrentIndex(0);
}

void TPageSound::Read(SettingsValue& v) const { ReadTable(*this, table, v); }
