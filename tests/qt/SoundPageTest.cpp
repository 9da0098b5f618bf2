// The sound library starts only when a device is listed or used: a start
// with no device chosen leaves it alone, the Sound page lists the devices
// when it is shown, and a device that cannot be opened is reported. Runs on
// the ALSA output of alsa-null.conf (one device that discards the sound);
// CTest runs it once more on alsa-no-card.conf, where there is none.
#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QLabel>

#include <portaudio.h>

#include <algorithm>
#include <memory>

#include "common/Config.h"
#include "machine/core/ChangeCodes.h"
#include "machine/sound/SoundDriver.h"
#include "shell/FormMain.h"
#include "shell/settings/FormSettings.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/NullSoundOutput.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"
#include "tests/support/SoundPlugins.h"

class SoundPageTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    // Set by CTest for the run without devices.
    const bool noDevices = qEnvironmentVariableIsSet("ORVIK_TEST_NO_SOUND_DEVICE");

    // The boxes of the start stay in prompts.
    void Start(const char* deviceIndex) {
        Make([deviceIndex](QString& t) {
            QVERIFY(t.contains("device-index=\"-1\""));
            t.replace("device-index=\"-1\"", QString("device-index=\"%1\"").arg(deviceIndex));
        });
        if (!QTest::currentTestFailed()) Open();
    }
    static int StoredDevice() { return ReadAttrInt(ConfigSection("Sound"), "device-index", -100); }

private slots:
    void initTestCase() {
        KeepSoundPluginsLoaded();
        UseNullSoundOutput();
    }
    void cleanup() { Stop(); }

    // -2: a start before found none. The library stays down until the Sound
    // page is shown; it lists what is there then, and OK uses it.
    void noDeviceChosenStartsWithoutTheLibrary() {
        Start("-2");
        QCOMPARE(Pa_GetDeviceCount(), int(paNotInitialized));
        QVERIFY(OwnerParts(FormOwner(*form)).sound.get() == nullptr);
        QVERIFY(prompts.boxes.empty());

        int listed = -1;
        bool toldWhy = false;
        std::vector<int> codes;
        prompts.AnswerDialogs<TFormSettings>([&](TFormSettings& settings) {
            settings.show();  // as the dialog's own run does
            QCoreApplication::processEvents();
            auto* devices = settings.findChild<QComboBox*>("CbAudioDevice");
            auto* why = settings.findChild<QLabel*>("LblNoAudioDevice");
            listed = devices->count();
            toldWhy = why->isVisibleTo(&settings) && !why->text().isEmpty();
            settings.BtnOkClick();
            settings.hide();
            return int(QDialog::Accepted);
        });
        form->ActionNamed("MiSetSound")->trigger();
        codes = form->LastSettingsApplied().codes;
        QVERIFY(prompts.dialogs.contains("FormSettings"));
        if (noDevices) {
            QCOMPARE(listed, 0);
            QVERIFY(toldWhy);
            QCOMPARE(StoredDevice(), -2);
            return;
        }
        QVERIFY(listed > 0);
        QVERIFY(!toldWhy);
        QVERIFY(StoredDevice() >= 0);
        QVERIFY(std::find(codes.begin(), codes.end(), int(ChangeCode::SoundDevice)) != codes.end());
        QVERIFY(OwnerParts(FormOwner(*form)).sound.get() && OwnerParts(FormOwner(*form)).sound->IsStreamOpen());
    }

    // A first start on a machine without a sound device notes that none was
    // found, so the next start leaves the library alone.
    void firstStartWithoutADeviceNotesNone() {
        if (!noDevices) QSKIP("there is a sound device here (run with ORVIK_TEST_NO_SOUND_DEVICE and alsa-no-card.conf)");
        Start("-1");
        if (Pa_GetDeviceCount() > 0) QSKIP("this machine has a sound card of its own");
        QCOMPARE(StoredDevice(), -2);
        QVERIFY(OwnerParts(FormOwner(*form)).sound.get() == nullptr);
        QVERIFY(prompts.boxes.empty());
    }

    // A first start with a device chooses the default one and plays.
    void firstStartChoosesTheDefaultDevice() {
        if (noDevices) QSKIP("no sound device in this run");
        Start("-1");
        QVERIFY(StoredDevice() >= 0);
        QVERIFY(OwnerParts(FormOwner(*form)).sound.get() && OwnerParts(FormOwner(*form)).sound->IsStreamOpen());
        QVERIFY(prompts.boxes.empty());
    }

    // A stored device that is not there: where others are, the default one
    // takes its place; where none is, it is told and the machine runs without sound.
    void storedDeviceThatCannotBeOpenedIsReported() {
        Start("999");
        if (!noDevices) {
            QVERIFY(StoredDevice() >= 0 && StoredDevice() != 999);
            QVERIFY(OwnerParts(FormOwner(*form)).sound.get() && OwnerParts(FormOwner(*form)).sound->IsStreamOpen());
            QVERIFY(prompts.boxes.empty());
            return;
        }
        QCOMPARE(prompts.Warnings(), QStringList{"Sound"});
        QVERIFY2(prompts.Texts(FakePrompts::Kind::Warning).front().contains("999"),
                 qPrintable(prompts.Texts(FakePrompts::Kind::Warning).front()));
        QCOMPARE(form->RunState(), 0);
    }

    // Sound shows on, and can be switched, only while a stream is open; with
    // none (no device on this computer, or one that does not open) it shows
    // off and recording says why, whatever the stored setting.
    void soundShowsOffWhileNoStreamIsOpen() {
        Start("-1");
        QAction* button = form->ActionNamed("TBtnSound");
        QAction* item = form->ActionNamed("MiSound");
        QVERIFY(button && item);
        auto shownOn = [&] { return item->isChecked() && form->ImageIndex(button) == 6; };
        auto shownOff = [&] { return !item->isChecked() && form->ImageIndex(button) == 7; };
        auto switchable = [&] { return item->isEnabled() && button->isEnabled(); };
        const bool open = OwnerParts(FormOwner(*form)).sound.get() && OwnerParts(FormOwner(*form)).sound->IsStreamOpen();
        QCOMPARE(open, !noDevices);
        QVERIFY(!form->Muted());  // the setting itself stays on
        QVERIFY(open ? shownOn() && switchable() : shownOff() && !switchable());
        if (noDevices) {
            QCOMPARE(StoredDevice(), -2);
            form->ActionNamed("MiRecordSound")->trigger();
            QCOMPARE(prompts.Infos(), QStringList{"Record sound"});
            const QString text = prompts.Texts(FakePrompts::Kind::Information).front();
            QVERIFY2(text.contains("this computer has no sound device") && !text.contains("shipped"),
                     qPrintable(text));
            QVERIFY(prompts.files.empty());
        }
        // The shown state follows the stream: one that opens shows on, one that
        // does not (told by its box) shows off.
        prompts.Clear();
        FormOwner(*form).SetSoundFactory([](int, int channels, std::span<const int> volumes) {
            return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
        });
        WriteAttrInt(ConfigSection("Sound"), "device-index", 0);
        form->ApplySettings(form->DocumentSettings());
        QVERIFY(OwnerParts(FormOwner(*form)).sound->IsStreamOpen());
        QVERIFY(shownOn() && switchable());
        QVERIFY(prompts.boxes.empty());
        FormOwner(*form).SetSoundFactory([](int, int, std::span<const int>) { return std::unique_ptr<SoundDriver>(); });
        // Another device, which does not open.
        WriteAttrInt(ConfigSection("Sound"), "device-index", 1);
        form->ApplySettings(form->DocumentSettings());
        QCOMPARE(prompts.Warnings(), QStringList{"Sound"});
        QVERIFY(shownOff() && !switchable());
        QVERIFY(!form->Muted());
        prompts.Clear();
        form->ActionNamed("MiRecordSound")->trigger();
        QCOMPARE(prompts.Infos(), QStringList{"Record sound"});
        QVERIFY(prompts.Texts(FakePrompts::Kind::Information).front().contains("Sound settings"));
    }
};

QTEST_MAIN(SoundPageTest)
#include "SoundPageTest.moc"
