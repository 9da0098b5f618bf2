// The screen widget converts only the rows the renderer drew since its last
// frame; after every kind of change it must still show the renderer's whole
// bitmap pixel for pixel.
#include <QtTest>

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "machine/screen/ScreenDAD85.h"
#include "shell/ScreenView.h"
#include "tests/qt/ScreenPictures.h"

namespace {

// One scenario of the widget test: the name is passed to QVERIFY2, so a mismatch reports which
// change the view failed to show.
struct Step {
    const char* name;
    // Changes video RAM or the renderer, and paints as many frames as it wants.
    std::function<void(std::vector<uint8_t>& vram, ScreenDAD85& screen)> change;
};

// Fills video RAM deterministically from the seed, so each seed always gives the same picture and
// a failing step can be reproduced.
void Fill(std::vector<uint8_t>& vram, uint32_t seed) {
    for (auto& b : vram) {
        // Each byte advances the seed and takes bits 16 to 23 of it, because the low bits of this
        // recurrence vary little.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
}

// Video RAM is laid out row after row, kRowBytes bytes each. For example, row 5, column 3 is byte
// 5 * kRowBytes + 3.
void Poke(std::vector<uint8_t>& vram, int row, int column, uint8_t value) {
    vram[static_cast<size_t>(row) * ScreenDAD85::kRowBytes + column] = value;
}

}  // namespace

class ScreenViewTest : public QObject {
    Q_OBJECT

private slots:
    // After each step the view is grabbed and compared pixel for pixel with the renderer's bitmap.
    // Partial conversion therefore has to cover rows from earlier paints, colour changes, blink,
    // size changes and frames with no change at all.
    void everyChangeShowsTheWholeBitmap() {
        std::vector<uint8_t> vram(ScreenDAD85::kVideoRamSize, 0);
        auto screen = std::make_unique<ScreenDAD85>(0, nullptr);
        ScreenView view;
        view.SetScreen(ScreenPixels(screen.get()));
        // The widget is sized for the largest picture, so no later size or wide mode is clipped.
        view.resize(ScreenDAD85::kMaxWidth, ScreenDAD85::kMaxHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const Step steps[] = {
            {"first picture", [](auto& v, auto& s) { Fill(v, 1), s.Paint(v.data()); }},
            {"one row", [](auto& v, auto& s) { Poke(v, 5, 3, 0x3F), s.Paint(v.data()); }},
            {"first and last row in one frame",
             [](auto& v, auto& s) { Poke(v, 0, 0, 0x7F), Poke(v, 255, 47, 0x41), s.Paint(v.data()); }},
            {"two frames drawn before the view takes one",
             [](auto& v, auto& s) {
                 // Two paints before one PostFrame: the view must show both row 20 and row 100, so
                 // the changed rows of both paints have to be gathered rather than replaced.
                 Poke(v, 20, 10, 0x15);
                 s.Paint(v.data());
                 Poke(v, 100, 30, 0x2A);
                 s.Paint(v.data());
             }},
            {"a row cleared", [](auto& v, auto& s) { Poke(v, 255, 47, 0), s.Paint(v.data()); }},
            {"a byte outside the shown columns", [](auto& v, auto& s) { Poke(v, 60, 50, 0xFF), s.Paint(v.data()); }},
            {"multicolour",
             [](auto& v, auto& s) {
                 // Rows 40 and 41 are set up as partners; the next step changes only row 40, yet
                 // its partner's colours change too.
                 s.SetColorProfile(3);
                 Poke(v, 40, 12, 0x00);
                 Poke(v, 41, 12, 0x3F);
                 s.Paint(v.data());
             }},
            {"multicolour: a row that changes its partner's colours",
             [](auto& v, auto& s) { Poke(v, 40, 12, 0xC0), s.Paint(v.data()); }},
            {"monochrome, a blinking byte",
             [](auto& v, auto& s) {
                 s.SetColorProfile(0);
                 Poke(v, 90, 4, 0xBF);
                 s.Paint(v.data());
             }},
            {"blink phase", [](auto& v, auto& s) { s.SetBlinkPhase(!s.GetBlinkPhase()), s.Paint(v.data()); }},
            {"double size", [](auto& v, auto& s) { s.SetSizeMode(1, nullptr), s.Paint(v.data()); }},
            {"one row at double size", [](auto& v, auto& s) { Poke(v, 130, 7, 0x11), s.Paint(v.data()); }},
            {"wide", [](auto& v, auto& s) { s.SetWideMode(true), s.Paint(v.data()); }},
            {"triple size, new picture",
             [](auto& v, auto& s) {
                 s.SetWideMode(false);
                 s.SetSizeMode(2, nullptr);
                 Fill(v, 7);
                 s.Paint(v.data());
             }},
            {"nothing changed", [](auto& v, auto& s) { s.Paint(v.data()); }},
        };
        for (const Step& step : steps) {
            step.change(vram, *screen);
            view.PostFrame();
            // Lets the view handle the posted frame before the grab.
            QCoreApplication::processEvents();
            const QImage bitmap = BitmapAsImage(*screen);
            const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(CountDifferencesAt(shot, bitmap, 0, 0) == 0, step.name);
        }

        // Another renderer: its whole picture, although it drew nothing since.
        auto other = std::make_unique<ScreenDAD85>(0, nullptr);
        Fill(vram, 3);
        other->Paint(vram.data());
        int first = 0, last = 0;
        {
            auto lock = other->LockBitmap();
            // The changed rows are drained here, so the view has no changed rows to go by and must
            // convert the new renderer's whole bitmap on SetScreen.
            QVERIFY(other->TakeChangedRows(first, last));
        }
        view.SetScreen(ScreenPixels(other.get()));
        view.PostFrame();
        QCoreApplication::processEvents();
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(CountDifferencesAt(shot, BitmapAsImage(*other), 0, 0), 0);
        // `other` is declared after `view` and so is destroyed first; the view is detached
        // beforehand so it holds no pointer to a freed renderer.
        view.SetScreen(ScreenPixels());
    }

    // The rows drawn, in bitmap rows at the renderer's scale, gathered until taken.
    void changedRowsAreGatheredUntilTaken() {
        std::vector<uint8_t> vram(ScreenDAD85::kVideoRamSize, 0);
        ScreenDAD85 screen(2, nullptr);  // 300 %: three bitmap rows per row
        int first = -1, last = -1;
        screen.Paint(vram.data());
        {
            auto lock = screen.LockBitmap();
            QVERIFY(screen.TakeChangedRows(first, last));
            QCOMPARE(first, 0);
            // At three bitmap rows per row, 256 rows span bitmap rows 0 to 767.
            QCOMPARE(last, 3 * 256 - 1);
            // Taking clears the gathered range, so a second take with no paint in between reports
            // nothing.
            QVERIFY(!screen.TakeChangedRows(first, last));
        }
        Poke(vram, 10, 0, 1);
        screen.Paint(vram.data());
        Poke(vram, 12, 0, 1);
        screen.Paint(vram.data());
        // A paint that changes nothing neither widens nor clears the range gathered so far.
        screen.Paint(vram.data());
        auto lock = screen.LockBitmap();
        QVERIFY(screen.TakeChangedRows(first, last));
        // Row 10 starts at bitmap row 10 * 3 = 30, and row 12 ends at 12 * 3 + 2 = 38. Both paints
        // are merged into one range.
        QCOMPARE(first, 30);
        QCOMPARE(last, 38);
        QVERIFY(!screen.TakeChangedRows(first, last));
    }
};

QTEST_MAIN(ScreenViewTest)
#include "ScreenViewTest.moc"
