// The prompt service's boxes by language keys: the kind of box, and the
// window section's key.Title and key.Message texts of the language file.
#include <QtTest>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "common/Lang.h"
#include "tests/qt/FakePrompts.h"

// Checks that FakePrompts takes each keyed box's texts from the language file, and that QtPrompts
// shows real QMessageBox windows with the right icon and default button.
class PromptsTest : public QObject {
    Q_OBJECT

private slots:
    // The keyed texts come from the English language file, which stays open for every test.
    void initTestCase() { OpenLanguageFilePath(ORVIK_SOURCE_DIR "/resources/Lang/English.ini"); }
    void cleanupTestCase() { CloseLanguageFile(); }

    void keyedBoxesTakeTitleAndMessageOfTheirSection() {
        // FakePrompts keeps each call as one entry in boxes, with its kind, title and text, and
        // shows nothing.
        FakePrompts p;
        p.ErrorKey(nullptr, "FormMain", "err.SaveConfig");
        p.WarningKey(nullptr, "FormMemReadWrite", "err.FileTooLong");
        p.InformationKey(nullptr, "FormJoy", "err.Calibrate");
        p.ErrorKey(nullptr, "FormMain", "text.ClosePrc");  // a message of two lines
        QCOMPARE(p.boxes.size(), size_t(4));
        QVERIFY(p.boxes[0].kind == FakePrompts::Kind::Error);
        QCOMPARE(p.boxes[0].title, QString("Configuration"));
        QVERIFY(p.boxes[0].text.startsWith("The configuration file Orvik.xml could not be saved."));
        QVERIFY(p.boxes[1].kind == FakePrompts::Kind::Warning);
        QCOMPARE(p.boxes[1].title, QString("Load file into memory"));
        QVERIFY(p.boxes[1].text.startsWith("The file is longer than 65,535 bytes"));
        QVERIFY(p.boxes[2].kind == FakePrompts::Kind::Information);
        QCOMPARE(p.boxes[2].title, QString("Calibration"));
        QVERIFY(p.boxes[2].text.startsWith("The system's joystick tool opens now"));
        // The newline shows that both lines of the message are kept.
        QVERIFY(p.boxes[3].text.startsWith("Compact the recording now?\nYes keeps"));
        // A key the section does not have: empty texts, still one box.
        p.WarningKey(nullptr, "FormMain", "err.NoSuchKey");
        QCOMPARE(p.boxes.size(), size_t(5));
        QVERIFY(p.boxes[4].title.isEmpty() && p.boxes[4].text.isEmpty());
    }

    // Each box of the Qt service shows its icon, the plain box none.
    void boxesShowTheirIcon() {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QtPrompts qtPrompts;
        // The calls go through the Prompts base, so the service's interface is what is tested.
        Prompts& prompts = qtPrompts;
        int shown = -1;
        // The zero timer runs inside the box's own modal loop; it reads the icon and accepts, so
        // the call returns. If no box appears, shown stays -1 and the comparison fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->icon();
            box->accept();
        });
        const auto k = FakePrompts::Kind(kind);
        if (k == FakePrompts::Kind::Information) prompts.Information(nullptr, "Box", "Text");
        if (k == FakePrompts::Kind::Warning) prompts.Warning(nullptr, "Box", "Text");
        if (k == FakePrompts::Kind::Error) prompts.Error(nullptr, "Box", "Text");
        if (k == FakePrompts::Kind::Plain) prompts.Plain(nullptr, "Box", "Text");
        QCOMPARE(shown, icon);
    }
    // Plain is the only kind that expects NoIcon.
    void boxesShowTheirIcon_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("information") << int(FakePrompts::Kind::Information) << int(QMessageBox::Information);
        QTest::newRow("warning") << int(FakePrompts::Kind::Warning) << int(QMessageBox::Warning);
        QTest::newRow("error") << int(FakePrompts::Kind::Error) << int(QMessageBox::Critical);
        QTest::newRow("plain") << int(FakePrompts::Kind::Plain) << int(QMessageBox::NoIcon);
    }

    // A question whose Yes loses data: Enter and Escape answer No; the plain
    // question still has Yes as its default.
    void questionDefaultNoAnswersNoOnEnter() {
        QFETCH(bool, defaultNo);
        QFETCH(int, key);
        QtPrompts qtPrompts;
        Prompts& prompts = qtPrompts;
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // The default button's text is read before the key answers the box.
            if (box->defaultButton()) defaultText = box->defaultButton()->text();
            // Return presses the default button, and Escape presses the escape button.
            QTest::keyClick(box, Qt::Key(key));
        });
        const bool yes = defaultNo ? prompts.QuestionDefaultNo(nullptr, "Replace", "Replace it?")
                                   : prompts.Question(nullptr, "Replace", "Replace it?");
        QFETCH(bool, answer);
        QCOMPARE(yes, answer);
        // The expected text is taken from a standard No button, so the comparison holds under any
        // Qt translation.
        if (defaultNo) QCOMPARE(defaultText, QMessageBox(QMessageBox::Question, "", "", QMessageBox::No).button(QMessageBox::No)->text());
    }
    void questionDefaultNoAnswersNoOnEnter_data() {
        QTest::addColumn<bool>("defaultNo");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer");
        QTest::newRow("default No, Enter") << true << int(Qt::Key_Return) << false;
        QTest::newRow("default No, Escape") << true << int(Qt::Key_Escape) << false;
        // The plain question keeps Yes as its default, so Enter answers yes.
        QTest::newRow("plain question, Enter") << false << int(Qt::Key_Return) << true;
    }
};

// A full QApplication is needed because the tests show real message boxes.
QTEST_MAIN(PromptsTest)
#include "PromptsTest.moc"
