/*
 * Draws the program's icons and pictures with QPainter onto fresh images. It covers four kinds:
 * command icons and settings-page pictures on a 16 x 16 unit grid, small status marks for a ROM
 * package's rows, and pictures of the computer models with their name plates. Each private drawing
 * function paints one shape in grid units. DrawCommand, DrawSubject and DrawRomStatus pick those
 * shapes and layer them, often shrinking one with Small so it sits in a corner, alongside the
 * shared shapes Dot, Disk, Cassette, Film, Play and Speaker. The public functions make an image
 * with Blank, scale the painter so the grid fills the requested pixel size, draw, and return the
 * result as a QPixmap or as a QIcon holding two sizes. ModelPicture draws a case at a scale taken
 * from the requested width; DrawPlate then drops the transform so the plate's letters fall on
 * whole pixels.
 */
#include "ui/ControlPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "ui/PictureParts.h"

namespace ControlPictures {

using namespace PictureParts;

namespace {

// ---- command icons (16 x 16 grid) -----------------------------------------

void Folder(QPainter& p) {
    // The back panel with its tab is drawn first, so the lighter front flap drawn next covers its
    // lower part. The flap slants from x 4 at the top to x 1.5 at the bottom, which makes the
    // folder look open.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(215, 165, 55));
    p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(13.5, 5),
                             QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
    p.setBrush(QColor(250, 215, 110));
    p.drawPolygon(QPolygonF({QPointF(4, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
}

// A camera body with a raised top, a lens of two rings and a flash. The flash is drawn last, with
// the pen off, so it has no outline.
void Camera(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(80, 80, 92));
    p.drawRect(QRectF(5.5, 2.5, 5, 2));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
    p.setBrush(QColor(230, 230, 230));
    // The lens is two concentric circles: the smaller blue one sits over the light one and leaves
    // a rim 3.2 - 1.8 = 1.4 units wide.
    p.drawEllipse(QPointF(8, 9), 3.2, 3.2);
    p.setBrush(QColor(90, 150, 225));
    p.drawEllipse(QPointF(8, 9), 1.8, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 150));
    p.drawRect(QRectF(2.5, 5.5, 2, 1.5));  // flash
}

// Draws part of a picture smaller, at a corner of the icon.
template <typename F>
void Small(QPainter& p, qreal x, qreal y, qreal scale, F draw) {
    // save and restore keep the translate and scale local, so the caller's transform, pen and
    // brush are unchanged afterwards. A grid point (gx, gy) of the drawn shape lands at (x + gx *
    // scale, y + gy * scale); for example, scale 0.56 at (7, 7) maps the 16-unit grid onto 7 to
    // 15.96 in both directions.
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    draw(p);
    p.restore();
}

// Qt arcs take angles in sixteenths of a degree, counter-clockwise from three o'clock. A start of
// 90 * 16 with a span of 270 * 16 therefore runs from twelve o'clock round the left and the bottom
// to three o'clock, leaving the top-right quarter open; the flat cap keeps the two ends square.
void CircleArrow(QPainter& p, QColor colour) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
    const QRectF ring(3, 3, 10, 10);
    p.drawArc(ring, 90 * 16, 270 * 16);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(colour);
    // The arrowhead is centred on y 3, the top of the ring, with its tip at (11.2, 3), so it
    // points right along the ring towards the open quarter.
    p.drawPolygon(QPolygonF({QPointF(7, 0.6), QPointF(11.2, 3), QPointF(7, 5.6)}));
}

// The ring is centred at (8, 8.5) with radius 5.5. It starts at 125 degrees and spans 290, so it
// ends at 415 = 55 degrees; the 70-degree gap between 55 and 125 is centred on twelve o'clock,
// where the vertical stroke stands.
void PowerSign(QPainter& p) {
    const QColor red(205, 55, 40);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(2.5, 3, 11, 11), 125 * 16, 290 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

void PauseBars(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 110, 200));
    p.drawRect(QRectF(3.5, 2.5, 3, 11));
    p.drawRect(QRectF(9.5, 2.5, 3, 11));
}

// Both arcs span -60 to +60 degrees, which is the right-hand side of each ellipse. The second arc
// is larger, giving two nested curves to the right of the speaker.
void Waves(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(50, 110, 200), 1.2));
    p.drawArc(QRectF(6, 5, 5, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(5, 2.5, 9, 11), -60 * 16, 120 * 16);
}

// Two strokes from corner to corner of the box with round caps, so the X fills exactly the given
// box.
void Cross(QPainter& p, QRectF box) {
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

// A red stroke across the whole picture, on a light edge that keeps it
// apart from the picture's own colours: the thing is switched off.
void StrikeThrough(QPainter& p) {
    // The wider, nearly opaque white stroke (3.6) goes first. The 2-wide red stroke on the same
    // line is drawn over it and leaves (3.6 - 2) / 2 = 0.8 units of white showing on each side.
    p.setPen(QPen(QColor(255, 255, 255, 230), 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 2), QPointF(14, 14));
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 2), QPointF(14, 14));
}

// Builds a 32-point outline round (8, 8). Because i / 2 is integer division, the radius alternates
// every two points: i 0 and 1 get 7.2, i 2 and 3 get 5.2, and so on. That gives eight teeth, each
// with a two-point flat top. Adding pi / 16, which is one step, turns the whole outline by one
// point.
void Gear(QPainter& p) {
    QPolygonF teeth;
    for (int i = 0; i < 32; ++i) {
        const double a = (i / 32.0) * 2 * M_PI;
        const double r = (i / 2) % 2 ? 5.2 : 7.2;
        // Point i lands at angle (i + 1) * pi / 16, measured with screen y growing downwards.
        teeth << QPointF(8 + r * std::cos(a + M_PI / 16), 8 + r * std::sin(a + M_PI / 16));
    }
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(140, 140, 150));
    p.drawPolygon(teeth);
    p.setBrush(QColor(235, 235, 235));
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

// The legs and antennae are drawn first. The red body drawn afterwards covers the middle of each
// long leg line, so only the ends show as legs on both sides. The centre line splits the wing
// cases, and the four spots are drawn without an outline.
void Beetle(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    for (qreal y : {6.5, 9.5, 12.5}) {
        // For each y, one line crosses the whole width one unit higher, and two short strokes
        // angle up to meet it at each side.
        p.drawLine(QPointF(1.5, y - 1), QPointF(14.5, y - 1));
        p.drawLine(QPointF(1.5, y + 1), QPointF(3.5, y));
        p.drawLine(QPointF(14.5, y + 1), QPointF(12.5, y));
    }
    p.drawLine(QPointF(6, 1), QPointF(7, 3));
    p.drawLine(QPointF(10, 1), QPointF(9, 3));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(8, 4), 2.3, 2);
    p.setBrush(QColor(200, 50, 40));
    p.drawEllipse(QRectF(3.8, 5.2, 8.4, 10));
    p.drawLine(QPointF(8, 5.5), QPointF(8, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(6, 9), 0.9, 0.9);
    p.drawEllipse(QPointF(10, 9), 0.9, 0.9);
    p.drawEllipse(QPointF(6.3, 12.5), 0.8, 0.8);
    p.drawEllipse(QPointF(9.7, 12.5), 0.8, 0.8);
}

// Two rows of six keys. The second row moves one unit right and 2.5 units down, so row 0 starts at
// x 2 and row 1 at x 3; a wide key below them acts as the space bar.
void Keys(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(205, 205, 210));
    p.drawRoundedRect(QRectF(0.5, 3.5, 15, 9), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 70));
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 6; ++i) p.drawRect(QRectF(2 + i * 2 + row, 5 + row * 2.5, 1.4, 1.5));
    p.drawRect(QRectF(4.5, 10, 7, 1.3));
}

// Base first, then the shaft, then a red knob at the shaft's top end (8, 4) and a small yellow
// button on the base.
void Stick(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(1.5, 10.5, 13, 4), 1.5, 1.5);
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(7, 4, 2, 7));
    Dot(p, kRed, QPointF(8, 4), 2.6);
    Dot(p, QColor(250, 200, 40), QPointF(12, 10.5), 1.1);
}

// A trapezoid for the top face over a darker front strip. It carries a red stripe and two dark key
// rows, with no outline.
void Computer(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawPolygon(QPolygonF({QPointF(2.5, 4.5), QPointF(13.5, 4.5), QPointF(15.5, 11.5), QPointF(0.5, 11.5)}));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(0.5, 11.5, 15, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(3.5, 5.5, 9, 1));
    p.setBrush(QColor(40, 40, 45));
    p.drawRect(QRectF(3, 7.2, 10, 1.2));
    p.drawRect(QRectF(2.5, 9, 11, 1.2));
}

// Case, green screen and two bright text lines, then a stand below the case.
void Monitor(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 11), 1.5, 1.5);
    p.setBrush(QColor(30, 90, 40));
    p.drawRect(QRectF(2.5, 3.5, 11, 7));
    p.setPen(QPen(QColor(140, 240, 140), 1));
    p.drawLine(QPointF(4, 5.5), QPointF(9, 5.5));
    p.drawLine(QPointF(4, 7.5), QPointF(11, 7.5));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(120, 120, 130));
    p.drawRect(QRectF(5.5, 12.5, 5, 2));
}

// Every point is a fraction of r, so the picture fits any box. For r = (0.5, 2.5, 15, 11) the
// hills peak at (6.5, 6.9) and dip at (11, 10.2). The sun sits at (11.75, 5.58) with radius 1.5.
// The ground's corners are inset 0.5 so the fill stays inside the outline.
void Landscape(QPainter& p, QRectF r) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(150, 200, 245));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 170, 70));
    p.drawPolygon(QPolygonF({QPointF(r.left() + 0.5, r.bottom() - 0.5), QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.4),
                             QPointF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.7),
                             QPointF(r.right() - 0.5, r.top() + r.height() * 0.5), QPointF(r.right() - 0.5, r.bottom() - 0.5)}));
    p.setBrush(QColor(250, 210, 40));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.28), r.width() * 0.1, r.width() * 0.1);
}

// A board, a white sheet on it and a grey clip over the board's top edge.
void Clipboard(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(185, 135, 75));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 13), 1, 1);
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(4, 4.5, 8, 9.5));
    p.setBrush(QColor(160, 160, 170));
    p.drawRect(QRectF(5.5, 1.5, 5, 2.5));
}

void TextLines(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 70), 1));
    // Three lines at y 7, 9 and 11. The middle one stops at x 9.5 instead of 10.5; the exact
    // comparison holds because y takes the listed literal values.
    for (qreal y : {7.0, 9.0, 11.0}) p.drawLine(QPointF(5.5, y), QPointF(y == 9.0 ? 9.5 : 10.5, y));
}

// The pins are grey lines at y 3.5, 6, 8.5, 11 and 13.5, five on each side, drawn before the body.
// The light dot near the top left marks the chip's first pin end.
void Chip(QPainter& p) {
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = 3.5; y < 14; y += 2.5) {
        p.drawLine(QPointF(1, y), QPointF(3, y));
        p.drawLine(QPointF(13, y), QPointF(15, y));
    }
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(50, 50, 55));
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(6, 3.5), 0.8, 0.8);
}

// A fat arrow, pointing down when down, else up, centred at x.
void Arrow(QPainter& p, qreal x, qreal top, qreal bottom, bool down, QColor colour) {
    // The head takes half the arrow's length; the shaft is 2.4 units wide and the head 6. For
    // Arrow(p, 12, 4, 15.5, true, ...) the head is 5.75 long, so the shaft runs from y 4 to 9.75
    // and the tip sits at (12, 15.5).
    const qreal head = (bottom - top) * 0.5;
    QPolygonF a;
    if (down)
        a << QPointF(x - 1.2, top) << QPointF(x + 1.2, top) << QPointF(x + 1.2, bottom - head) << QPointF(x + 3, bottom - head)
          << QPointF(x, bottom) << QPointF(x - 3, bottom - head) << QPointF(x - 1.2, bottom - head);
    else
        a << QPointF(x - 1.2, bottom) << QPointF(x + 1.2, bottom) << QPointF(x + 1.2, top + head) << QPointF(x + 3, top + head)
          << QPointF(x, top) << QPointF(x - 3, top + head) << QPointF(x - 1.2, top + head);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(colour);
    p.drawPolygon(a);
}

// The body runs diagonally from the upper right down to a light point at (6.5, 14.5). It is always
// drawn on top of another picture.
void Pencil(QPainter& p) {
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(250, 200, 50));
    p.drawPolygon(QPolygonF({QPointF(14.5, 5), QPointF(16, 6.5), QPointF(9, 13.5), QPointF(7.5, 12)}));
    p.setBrush(QColor(240, 210, 170));
    p.drawPolygon(QPolygonF({QPointF(7.5, 12), QPointF(9, 13.5), QPointF(6.5, 14.5)}));
}

// A case with a label, then a green board below it with gold contacts at x 5, 6.5, 8, 9.5 and 11.
void Cartridge(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 75, 85));
    p.drawRect(QRectF(2.5, 1.5, 11, 10));
    p.setBrush(QColor(230, 230, 210));
    p.drawRect(QRectF(4.5, 3.5, 7, 4));
    p.setBrush(QColor(40, 130, 60));
    p.drawRect(QRectF(3.5, 11.5, 9, 3));
    p.setPen(QPen(QColor(230, 190, 60), 1));
    for (qreal x = 5; x < 12; x += 1.5) p.drawLine(QPointF(x, 12.5), QPointF(x, 14.5));
}

// The paper going in is drawn first so the body covers its lower edge. The paper coming out
// overlaps the body, gets one printed line and is followed by a green lamp.
void PrinterBox(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(0.5, 6.5, 15, 6), 1, 1);
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(4.5, 10.5, 7, 5));
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRect(QRectF(12, 8, 2, 1.5));
}

// A blue disc with a narrow ellipse as a meridian, an equator, a vertical axis and two further
// parallels, all in a pale pen.
void Globe(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(60, 120, 210));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 235, 255), 0.9));
    p.drawEllipse(QPointF(8, 8), 2.8, 6.3);
    p.drawLine(QPointF(8, 1.6), QPointF(8, 14.4));
    p.drawLine(QPointF(1.6, 8), QPointF(14.4, 8));
    p.drawLine(QPointF(2.8, 4.8), QPointF(13.2, 4.8));
    p.drawLine(QPointF(2.8, 11.2), QPointF(13.2, 11.2));
}

// A blue disc with a white dot and bar for the letter i, both without outline.
void Information(QPainter& p) {
    Dot(p, QColor(50, 110, 210), QPointF(8, 8), 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.6), 1.2, 1.2);
    p.drawRect(QRectF(7, 6.8, 2, 5.8));
}

// The dark door frame, then an open door panel slanting outwards from its left edge, then a green
// arrow pointing right out of the doorway.
void Door(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(90, 90, 95));
    p.drawRect(QRectF(1.5, 1.5, 8, 13));
    p.setBrush(QColor(185, 125, 65));
    p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(6.5, 3), QPointF(6.5, 15.5), QPointF(1.5, 14.5)}));
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(60, 170, 60));
    p.drawPolygon(QPolygonF({QPointF(8, 6.8), QPointF(11.5, 6.8), QPointF(11.5, 4.5), QPointF(15.5, 8),
                             QPointF(11.5, 11.5), QPointF(11.5, 9.2), QPointF(8, 9.2)}));
}

// The hands start at the centre: one points straight up and one down to the right.
void Clock(QPainter& p) {
    Dot(p, QColor(245, 245, 235), QPointF(8, 8), 6.5);
    p.setPen(QPen(kOutline, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.8));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

// A page with its top-right corner folded down, filled with a grid of small squares.
void Page(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawPolygon(QPolygonF({QPointF(2.5, 0.5), QPointF(10, 0.5), QPointF(13.5, 4), QPointF(13.5, 15.5), QPointF(2.5, 15.5)}));
    p.setBrush(QColor(200, 200, 200));
    p.drawPolygon(QPolygonF({QPointF(10, 0.5), QPointF(10, 4), QPointF(13.5, 4)}));
    // Rows of bits: data for memory.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 100, 170));
    // A cell is left out where (row * 5 + i * 3) % 4 is 1. In row 0 the values are 0, 3, 6, 9, so
    // only i = 3 is left out. In row 1 they are 5, 8, 11, 14, so only i = 0 is left out. This
    // gives each row an irregular gap.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 4; ++i)
            if ((row * 5 + i * 3) % 4 != 1) p.drawRect(QRectF(4 + i * 2.2, 6 + row * 2.3, 1.4, 1.4));
}

void Square(QPainter& p, QRectF r) {
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(r);
}

// Film with a sign at its lower right.
template <typename F>
void FilmWith(QPainter& p, F sign) {
    // The film shrunk to 85% covers 0 to 13.6, leaving the lower-right corner free for the sign.
    // The sign is then drawn at full scale on top.
    Small(p, 0, 0, 0.85, [](QPainter& q) { Film(q); });
    sign(p);
}


void BlankPage(QPainter& p, QRectF r) {
    // The folded corner is 30% of the width. For r = (1.5, 3.5, 10, 12) the fold is 3, so the
    // corner is cut from (8.5, 3.5) to (11.5, 6.5) and the grey flap fills the triangle inside.
    const qreal fold = r.width() * 0.3;
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold),
                             r.bottomRight(), r.bottomLeft()}));
    p.setBrush(QColor(200, 200, 200));
    p.drawPolygon(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                             QPointF(r.right(), r.top() + fold)}));
}

// The ten corners alternate between outer and 0.45 times outer, stepping 36 degrees. The first
// starts at -pi / 2, which with screen y growing downwards is straight up, so the star stands on
// two points.
void Star(QPainter& p, QPointF c, qreal outer) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const qreal r = i % 2 ? outer * 0.45 : outer;
        star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    p.setPen(QPen(QColor(150, 100, 0), 0.8));
    p.setBrush(QColor(255, 210, 40));
    p.drawPolygon(star);
}

// A triangle pointing up over a bar, both filled in the same blue.
void EjectSign(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 110, 200));
    p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 9.5), QPointF(2, 9.5)}));
    p.drawRect(QRectF(2, 11.5, 12, 2.5));
}

// A cross of two bars through centre c, arm long, the bars width wide.
QPolygonF PlusShape(QPointF c, qreal arm, qreal width) {
    // The twelve corners of a plus sign, taken clockwise from the left end of the top bar. Each
    // arm reaches arm units from c and each bar is width wide. For PlusSign with arm 6.5 the width
    // is 4.875, so h is 2.4375.
    const qreal h = width / 2;
    return QPolygonF({QPointF(c.x() - h, c.y() - arm), QPointF(c.x() + h, c.y() - arm), QPointF(c.x() + h, c.y() - h),
                      QPointF(c.x() + arm, c.y() - h), QPointF(c.x() + arm, c.y() + h), QPointF(c.x() + h, c.y() + h),
                      QPointF(c.x() + h, c.y() + arm), QPointF(c.x() - h, c.y() + arm), QPointF(c.x() - h, c.y() + h),
                      QPointF(c.x() - arm, c.y() + h), QPointF(c.x() - arm, c.y() - h), QPointF(c.x() - h, c.y() - h)});
}

void PlusSign(QPainter& p, QPointF c, qreal arm, QColor colour) {
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(colour);
    p.drawPolygon(PlusShape(c, arm, arm * 0.75));
}

// The plus shape is built round the origin and the painter is moved to c and turned 45 degrees, so
// the turn happens about c and the plus becomes an X. save and restore undo both.
void CrossSign(QPainter& p, QPointF c, qreal arm) {
    p.save();
    p.translate(c);
    p.rotate(45);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(220, 40, 35));
    p.drawPolygon(PlusShape(QPointF(0, 0), arm, arm * 0.6));
    p.restore();
}

// A card with its top-left corner cut off. Gold contacts run every 1.3 units from x 10 while x
// stays below 14, and a white label sits under them.
void SdCard(QPainter& p) {
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(50, 90, 170));
    p.drawPolygon(QPolygonF({QPointF(9.5, 6.5), QPointF(14.5, 6.5), QPointF(14.5, 15.5), QPointF(8, 15.5), QPointF(8, 8)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 60));
    for (qreal x = 10; x < 14; x += 1.3) p.drawRect(QRectF(x, 7.3, 0.8, 2));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(9.2, 11, 4.3, 3.3));
}

// An arrowhead on the ring of radius r round (8, 8) at angle degrees,
// pointing clockwise.
void RingHead(QPainter& p, qreal r, qreal degrees) {
    // degrees are counted counter-clockwise from three o'clock; y is flipped with 8 - r * sin so
    // the point sits correctly on screen. dir = (sin a, cos a) is the clockwise tangent there. At
    // 0 degrees the base is (8 + r, 8), dir is (0, 1) and across is (-2.6, 0), so the triangle
    // spans x 8 + r +/- 2.6 and has its tip at (8 + r, 11.2).
    const qreal a = qDegreesToRadians(degrees);
    const QPointF base(8 + r * std::cos(a), 8 - r * std::sin(a));
    const QPointF dir(std::sin(a), std::cos(a)), across(-dir.y() * 2.6, dir.x() * 2.6);
    p.drawPolygon(QPolygonF({base + across, base + dir * 3.2, base - across}));
}

// Two 135-degree arcs start at 35 and 215 degrees, leaving two 45-degree gaps. Each arc's head
// sits at its starting angle and points clockwise into the gap behind it, so the two arrows chase
// each other round. The head radius of 5.5 matches the 11-unit ring centred on (8, 8).
void RefreshArrows(QPainter& p) {
    const QColor green(40, 160, 60);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap));
    const QRectF ring(2.5, 2.5, 11, 11);
    p.drawArc(ring, 35 * 16, 135 * 16);
    p.drawArc(ring, 215 * 16, 135 * 16);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(green);
    RingHead(p, 5.5, 35);
    RingHead(p, 5.5, 215);
}

// A tick, as on a ticked box.
void Tick(QPainter& p, QPointF at, qreal scale, QColor colour, qreal width) {
    // A polyline of three points: at, a point 1.3 down-right, and a point up to the right. scale
    // multiplies only these offsets, while width sets the stroke separately; round caps and joins
    // soften the corner.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({at, QPointF(at.x() + 1.3 * scale, at.y() + 1.4 * scale),
                              QPointF(at.x() + 4 * scale, at.y() - 2 * scale)}));
}

// A pop-up menu: a sheet of rows, the middle one chosen, and the pointer.
void MenuSheet(QPainter& p) {
    // The sheet is drawn first, then the blue bar of the chosen middle row, then the dark labels
    // of the other rows and a white label on the chosen one.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(1.5, 1.5, 11, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 120, 210));
    p.drawRect(QRectF(2, 6.5, 10, 3));
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(3.5, 3.5, 6, 1.2));
    p.drawRect(QRectF(3.5, 11.5, 7, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 7.4, 5, 1.2));
    // The pointer on the chosen row.
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(9.5, 7.5), QPointF(15.3, 12.4), QPointF(12.6, 12.6), QPointF(14, 15.4),
                             QPointF(12.8, 15.8), QPointF(11.4, 13.2), QPointF(9.5, 14.8)}));
}

void Lightning(QPainter& p) {
    // The miter join and square cap keep the bolt's corners sharp instead of rounding them.
    p.setPen(QPen(QColor(150, 100, 0), 0.9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(255, 210, 40));
    p.drawPolygon(QPolygonF({QPointF(10, 0.5), QPointF(3, 9), QPointF(7.4, 9), QPointF(5.5, 15.5),
                             QPointF(13, 6.2), QPointF(8.5, 6.2), QPointF(11, 0.5)}));
}

void Headphones(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    // The band is drawn twice along the top half of the ellipse: a dark 2.6-wide stroke, then a
    // grey 1.2-wide stroke over it, so the band shows an outline on both edges.
    p.setPen(QPen(kOutline, 2.6, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(2.5, 2, 11, 12), 0, 180 * 16);
    p.setPen(QPen(QColor(120, 120, 130), 1.2, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(2.5, 2, 11, 12), 0, 180 * 16);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(60, 110, 200));
    p.drawRoundedRect(QRectF(0.5, 7.5, 4, 7), 1.5, 1.5);
    p.drawRoundedRect(QRectF(11.5, 7.5, 4, 7), 1.5, 1.5);
}

// A wide arrow filling the icon, pointing down when down, else up.
void WideArrow(QPainter& p, bool down) {
    // The arrow is defined pointing up. For down, each y is mirrored about the grid's middle as 16
    // - y, so the tip at 1.5 moves to 14.5 and the shaft's end at 14.5 moves to 1.5.
    QPolygonF a({QPointF(8, 1.5), QPointF(14.5, 8), QPointF(10.5, 8), QPointF(10.5, 14.5), QPointF(5.5, 14.5),
                 QPointF(5.5, 8), QPointF(1.5, 8)});
    if (down)
        for (QPointF& point : a) point.setY(16 - point.y());
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(70, 110, 200));
    p.drawPolygon(a);
}

// A fat arrow pointing right through the middle of the box.
void RightArrow(QPainter& p, QRectF r, QColor colour) {
    // The head takes 45% of the width and the shaft's half-height is 22% of the height. For (1.5,
    // 3, 13, 10): mid is 8, head 5.85 and bar 2.2, so the shaft runs to x 8.65 and the tip sits at
    // (14.5, 8).
    const qreal mid = r.center().y(), head = r.width() * 0.45, bar = r.height() * 0.22;
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(r.left(), mid - bar), QPointF(r.right() - head, mid - bar),
                             QPointF(r.right() - head, r.top()), QPointF(r.right(), mid),
                             QPointF(r.right() - head, r.bottom()), QPointF(r.right() - head, mid + bar),
                             QPointF(r.left(), mid + bar)}));
}

// Each case paints onto the 16-unit grid. Where a case calls more than one function, later shapes
// cover earlier ones, so the order inside a case decides what lies on top.
void DrawCommand(QPainter& p, Command c) {
    switch (c) {
        case Command::Open: Folder(p); break;
        case Command::OpenTape:
            Folder(p);
            // Cassette at 65%, placed at (5, 6), lies over the lower right of the folder.
            Small(p, 5, 6, 0.65, [](QPainter& q) { Cassette(q); });
            break;
        case Command::OpenSnapshot:
            Folder(p);
            Small(p, 5, 5, 0.65, [](QPainter& q) { Camera(q); });
            break;
        case Command::SaveSnapshot:
            Small(p, 0, 0, 0.75, [](QPainter& q) { Camera(q); });
            // Disk at 56% from (7, 7) fills 7 to 15.96, the lower-right corner, over the camera
            // shrunk into the top left.
            Small(p, 7, 7, 0.56, [](QPainter& q) { Disk(q); });
            break;
        case Command::Snapshot: Camera(p); break;
        case Command::Reset: CircleArrow(p, QColor(40, 120, 200)); break;
        case Command::HardReset: PowerSign(p); break;
        case Command::Run: Play(p, kGreen, QRectF(3.5, 2.5, 10, 11)); break;
        case Command::Pause: PauseBars(p); break;
        case Command::SoundOn:
            Speaker(p, QColor(60, 60, 70));
            Waves(p);
            break;
        case Command::SoundOff:
            Speaker(p, QColor(60, 60, 70));
            // A red X in the box where SoundOn draws the waves, to the right of the same speaker.
            Cross(p, QRectF(10, 5, 4.5, 6));
            break;
        case Command::Tape: Cassette(p); break;
        case Command::Settings: Gear(p); break;
        case Command::Debugger: Beetle(p); break;
        case Command::Keyboard: Keys(p); break;
        case Command::Joystick: Stick(p); break;
        case Command::Computer: Computer(p); break;
        case Command::Display: Monitor(p); break;
        case Command::Picture: Landscape(p, QRectF(0.5, 2.5, 15, 11)); break;
        case Command::PictureClip:
            Clipboard(p);
            Landscape(p, QRectF(4.5, 6.5, 7, 6));
            break;
        case Command::PictureBmp:
            Landscape(p, QRectF(0.5, 0.5, 12, 9));
            Small(p, 7, 7, 0.56, [](QPainter& q) { Disk(q); });
            break;
        case Command::RecordSound:
            Speaker(p, QColor(60, 60, 70));
            // A red dot where the waves would be, to the right of the speaker.
            Dot(p, kRed, QPointF(12, 8), 3.2);
            break;
        case Command::Recording: Film(p); break;
        case Command::PlayRecording:
            FilmWith(p, [](QPainter& q) { Play(q, kGreen, QRectF(9.5, 8.5, 6, 7)); });
            break;
        case Command::CreateRecording:
            FilmWith(p, [](QPainter& q) { Dot(q, kRed, QPointF(12.2, 12.2), 3.2); });
            break;
        case Command::ContinueRecording:
            FilmWith(p, [](QPainter& q) {
                Dot(q, kRed, QPointF(11, 12.5), 2.4);
                // A small red dot and a narrow play sign side by side in the corner the film
                // leaves free.
                Play(q, kGreen, QRectF(12.5, 9.5, 3.2, 6));
            });
            break;
        case Command::StopRecording:
            FilmWith(p, [](QPainter& q) { Square(q, QRectF(9.5, 9.5, 6, 6)); });
            break;
        case Command::Poke:
            Chip(p);
            Pencil(p);
            break;
        case Command::LoadMemory:
            Small(p, 0, 0, 0.9, [](QPainter& q) { Chip(q); });
            // The chip is shrunk to 90% to make room for the arrow on its right; a green arrow
            // points down for loading, and the save case uses an orange one pointing up.
            Arrow(p, 12, 4, 15.5, true, QColor(60, 180, 60));
            break;
        case Command::SaveMemory:
            Small(p, 0, 0, 0.9, [](QPainter& q) { Chip(q); });
            Arrow(p, 12, 4, 15.5, false, QColor(230, 150, 40));
            break;
        case Command::RomModule: Cartridge(p); break;
        case Command::Storage: Disk(p); break;
        case Command::Printer: PrinterBox(p); break;
        case Command::InsertText:
            Clipboard(p);
            TextLines(p);
            break;
        case Command::Web: Globe(p); break;
        case Command::About: Information(p); break;
        case Command::Exit: Door(p); break;
        case Command::RecentFiles: Clock(p); break;
        case Command::OtherFile: Page(p); break;
        case Command::NewImage:
            BlankPage(p, QRectF(1.5, 3.5, 10, 12));
            Star(p, QPointF(11.5, 4.5), 4.2);
            break;
        case Command::Eject: EjectSign(p); break;
        case Command::Exchange:
            // Two arrows, down on the left and up on the right, each spanning nearly the full
            // height.
            Arrow(p, 4.5, 1, 15, true, QColor(70, 110, 200));
            Arrow(p, 11.5, 1, 15, false, QColor(230, 150, 40));
            break;
        case Command::ChooseFolder:
            Small(p, 0, 0, 0.9, [](QPainter& q) { Folder(q); });
            SdCard(p);
            break;
        case Command::Save:
            Small(p, 0, 3, 0.8, [](QPainter& q) { Disk(q); });
            Arrow(p, 12.2, 0.5, 10, true, QColor(60, 180, 60));
            break;
        case Command::Delete: CrossSign(p, QPointF(8, 8), 7); break;
        case Command::Add: PlusSign(p, QPointF(8, 8), 6.5, QColor(60, 180, 60)); break;
        case Command::Remove:
            p.setPen(QPen(kOutline, 0.8));
            p.setBrush(QColor(220, 40, 35));
            // A red bar across the middle, drawn in place with no helper, as the minus to Add's
            // plus.
            p.drawRect(QRectF(1.5, 5.6, 13, 4.8));
            break;
        case Command::Refresh: RefreshArrows(p); break;
        case Command::NewTape:
            Small(p, 0, 3, 0.8, [](QPainter& q) { Cassette(q); });
            Star(p, QPointF(11.5, 4.5), 4.2);
            break;
        case Command::EditTape:
            Small(p, 0, 0, 0.8, [](QPainter& q) { Cassette(q); });
            Pencil(p);
            break;
        case Command::EditingTape:
            p.setPen(QPen(kOutline, 0.6));
            p.setBrush(QColor(255, 226, 90));
            // The same drawing as EditTape, on a yellow rounded square filling the icon.
            p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2.5, 2.5);
            Small(p, 0, 0, 0.8, [](QPainter& q) { Cassette(q); });
            Pencil(p);
            break;
        case Command::SaveTape:
            Small(p, 0, 0, 0.75, [](QPainter& q) { Cassette(q); });
            Small(p, 7, 7, 0.56, [](QPainter& q) { Disk(q); });
            break;
        case Command::MoveUp: WideArrow(p, false); break;
        case Command::MoveDown: WideArrow(p, true); break;
        case Command::Menu: MenuSheet(p); break;
        case Command::Stop: Square(p, QRectF(3.5, 3.5, 9, 9)); break;
        case Command::FastLoading: Lightning(p); break;
        case Command::Monitoring: Headphones(p); break;
        case Command::CurrentBlock: RightArrow(p, QRectF(1.5, 3, 13, 10), QColor(60, 180, 60)); break;
        // Count is not a command and draws nothing, so its picture stays as Blank made it.
        case Command::Count: break;
    }
}

// ---- pictures of the settings' pages and groups (16 x 16 grid) -------------

void OptionSheet(QPainter& p) {
    // Three rows at y 2.5, 6.9 and 11.3, each with a box and a line. The middle line is shorter
    // and only the first two boxes get a tick.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(1.5, 0.5, 13, 15), 1, 1);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 2.5 + i * 4.4;
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, y, 3.2, 3.2));
        p.setPen(QPen(QColor(120, 120, 130), 1));
        p.drawLine(QPointF(7.5, y + 1.6), QPointF(i == 1 ? 11 : 13, y + 1.6));
        if (i != 2) Tick(p, QPointF(3.6, y + 1.5), 0.7, QColor(30, 150, 50), 1.1);
    }
}

void DiskDrive(QPainter& p) {
    // The disk at 56% covers 3.5 to 12.46 and 0 to 8.96. The drive body drawn next starts at y 7.5
    // and covers the disk's lower edge, so the disk appears to stick out of the slot.
    Small(p, 3.5, 0, 0.56, [](QPainter& q) { Disk(q); });
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(200, 195, 185));
    p.drawRoundedRect(QRectF(0.5, 7.5, 15, 7), 1, 1);
    p.setBrush(QColor(40, 40, 45));
    p.drawRect(QRectF(3, 9.3, 10, 1.4));  // the slot
    p.setPen(QPen(QColor(150, 145, 135), 1));
    p.drawLine(QPointF(2, 12.8), QPointF(9, 12.8));
    Dot(p, kGreen, QPointF(12.5, 12.6), 1);
}

void Bubble(QPainter& p, QRectF r, bool tailLeft, QColor fill) {
    // The tail is added to the rounded rectangle as a polygon. Its top two points lie 0.5 inside
    // the rectangle's bottom and its tip 2.5 below it. With WindingFill, simplified() merges both
    // into a single outline, so no line is drawn where the tail joins the bubble.
    QPainterPath path;
    path.addRoundedRect(r, 2, 2);
    QPolygonF tail;
    if (tailLeft)
        tail << QPointF(r.left() + 2, r.bottom() - 0.5) << QPointF(r.left() + 1.5, r.bottom() + 2.5)
             << QPointF(r.left() + 5, r.bottom() - 0.5);
    else
        tail << QPointF(r.right() - 5, r.bottom() - 0.5) << QPointF(r.right() - 1.5, r.bottom() + 2.5)
             << QPointF(r.right() - 2, r.bottom() - 0.5);
    path.addPolygon(tail);
    path.setFillRule(Qt::WindingFill);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(fill);
    p.drawPath(path.simplified());
}

void Speech(QPainter& p) {
    Bubble(p, QRectF(0.5, 0.5, 10, 7.5), true, QColor(70, 120, 210));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(5.5, 1.8), QPointF(7.5, 6.5)}));  // A
    p.drawLine(QPointF(4.3, 5), QPointF(6.7, 5));
    // The second bubble overlaps the lower right of the first, with its tail on the right, and is
    // drawn over it.
    Bubble(p, QRectF(5.5, 6.5, 10, 6.5), false, QColor(250, 215, 90));
    p.setPen(QPen(QColor(90, 70, 30), 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.8, 8.8), QPointF(13.2, 8.8));  // lines of text
    p.drawLine(QPointF(7.8, 10.8), QPointF(11.5, 10.8));
}

// A blank page, a cassette shrunk onto it, and a green disc with a white tick at the lower right
// drawn over the page.
void TapeFile(QPainter& p) {
    BlankPage(p, QRectF(1.5, 0.5, 11, 14));
    Small(p, 2.6, 5.5, 0.55, [](QPainter& q) { Cassette(q); });
    Dot(p, QColor(50, 170, 70), QPointF(12, 12), 3.4);
    Tick(p, QPointF(10.2, 12), 0.7, Qt::white, 1.2);
}

// The cable is one cubic curve from (4, 11) to the plug at (8.5, 12.5). It is drawn before the
// plug so the plug covers its end.
void Plug(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(50, 50, 55), 1.4));
    QPainterPath cable(QPointF(4, 11));
    cable.cubicTo(QPointF(4, 15.5), QPointF(8, 15.5), QPointF(8.5, 12.5));
    p.drawPath(cable);
    p.setPen(QPen(kOutline, 0.9));
    p.setBrush(QColor(170, 170, 180));
    p.drawPolygon(QPolygonF({QPointF(8.5, 8.5), QPointF(15.5, 8.5), QPointF(14.8, 13.5), QPointF(9.2, 13.5)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 65));
    p.drawRect(QRectF(10, 10, 4, 2));
}

// Works like DrawCommand for the settings pages. Pairs of shrunk pictures are placed diagonally,
// the second over the first; an offset of -1 moves the first picture one unit up.
void DrawSubject(QPainter& p, Subject s) {
    switch (s) {
        case Subject::General: OptionSheet(p); break;
        case Subject::Model: Computer(p); break;
        case Subject::Display: Monitor(p); break;
        case Subject::Sound:
            Speaker(p, QColor(60, 60, 70));
            Waves(p);
            break;
        case Subject::Controls:
            Small(p, 0, -1, 0.72, [](QPainter& q) { Keys(q); });
            Small(p, 6.5, 5.5, 0.65, [](QPainter& q) { Stick(q); });
            break;
        case Subject::RomPackages:
            Small(p, 0, 0, 0.72, [](QPainter& q) { Cartridge(q); });
            Small(p, 5, 4.5, 0.72, [](QPainter& q) { Cartridge(q); });
            break;
        case Subject::DiskUnits: DiskDrive(p); break;
        case Subject::TapeAndRaom:
            Small(p, 0, -1, 0.75, [](QPainter& q) { Cassette(q); });
            Small(p, 6.5, 5.5, 0.62, [](QPainter& q) { Chip(q); });
            break;
        case Subject::Printers:
            Small(p, 0, 0, 0.85, [](QPainter& q) { PrinterBox(q); });
            Pencil(p);
            break;
        case Subject::Language: Speech(p); break;
        case Subject::FileTypes: TapeFile(p); break;
        case Subject::Centronics:
            Small(p, 0, 0, 0.7, [](QPainter& q) { PrinterBox(q); });
            Plug(p);
            break;
        case Subject::Count: break;
    }
}

// ---- status icons of a ROM package's rows (drawn on their own pixels) -------

void DrawRomStatus(QPainter& p, int status) {
    // Coordinates here stay within 0 to 8 units. Status 0 is a green tick, 1 a red disc with a
    // white X, 2 a yellow triangle with a mark, and anything else a purple arrow out of a box.
    switch (status) {
        case 0: Tick(p, QPointF(1.2, 4.2), 1.45, QColor(20, 150, 40), 1.7); break;
        case 1:
            Dot(p, QColor(215, 35, 30), QPointF(4, 4), 3.5);
            p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2.6, 2.6), QPointF(5.4, 5.4));
            p.drawLine(QPointF(5.4, 2.6), QPointF(2.6, 5.4));
            break;
        case 2:
            p.setPen(QPen(QColor(120, 70, 0), 0.8));
            p.setBrush(QColor(250, 190, 30));
            p.drawPolygon(QPolygonF({QPointF(4, 0.4), QPointF(7.7, 7.6), QPointF(0.3, 7.6)}));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 30));
            p.drawRect(QRectF(3.4, 2.6, 1.2, 2.8));
            p.drawRect(QRectF(3.4, 6, 1.2, 1));
            break;
        default:
            // Beyond the room: an arrow up out of a full box.
            p.setPen(QPen(kOutline, 0.8));
            p.setBrush(QColor(150, 60, 190));
            p.drawPolygon(QPolygonF({QPointF(4, 0.3), QPointF(7.5, 3.8), QPointF(5.2, 3.8), QPointF(5.2, 7.7),
                                     QPointF(2.8, 7.7), QPointF(2.8, 3.8), QPointF(0.5, 3.8)}));
            break;
    }
}

// A name plate: its room in the drawing's units, its text and colours.
struct Plate {
    // room is in the model drawing's units, before any scale. plate is the fill behind the text
    // and ink the text's colour.
    QRectF room;
    const char* text;  // UTF-8
    QColor plate, ink;
};

// The plate's letters, as large as the room allows in a picture drawn at
// scale: capitals no taller than the room less a margin, the text no wider.
QFont PlateFont(const Plate& plate, qreal scale) {
    // Starts at 1.4 times the room's pixel height and shrinks by one pixel until the capitals fit
    // the height less 3 and the text fits the width less 3. A room 10.5 high at scale 2 gives h =
    // 21 and a start size of 29. If nothing fits, the loop stops at size 6, the last size set. If
    // h * 1.4 is 5 or less, the loop never runs and the font keeps its default size.
    QFont font;
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QString text = QString::fromUtf8(plate.text);
    const qreal w = plate.room.width() * scale, h = plate.room.height() * scale;
    for (int size = int(h * 1.4); size > 5; --size) {
        font.setPixelSize(size);
        const QFontMetricsF m(font);
        if (m.capHeight() <= h - 3 && m.horizontalAdvance(text) <= w - 3) break;
    }
    return font;
}

// Drawn on the pixels of the picture, so that the letters stay sharp.
void DrawPlate(QPainter& p, const Plate& plate) {
    // ModelPicture sets only a uniform scale, so m11 is that scale, which PlateFont needs to size
    // the letters in pixels.
    const qreal scale = p.transform().m11();
    const QFont font = PlateFont(plate, scale);
    const QFontMetricsF m(font);
    const QString text = QString::fromUtf8(plate.text);
    // mapRect gives the room in pixels. The box's left, top and height are rounded to whole
    // pixels, and its width is the text advance plus 4, rounded up and never wider than the room.
    const QRectF room = p.transform().mapRect(plate.room);
    const qreal w = std::ceil(m.horizontalAdvance(text) + 4);
    const QRectF box(std::round(room.left()), std::round(room.top()), std::min(w, room.width()), std::round(room.height()));
    p.save();
    // The transform is dropped so the box and the text are placed in device pixels. restore brings
    // the scale back afterwards.
    p.resetTransform();
    p.setPen(Qt::NoPen);
    p.setBrush(plate.plate);
    p.drawRoundedRect(box, 1.5, 1.5);
    p.setFont(font);
    p.setPen(plate.ink);
    // The capitals centred in the plate, on a whole pixel.
    const qreal base = std::round(box.top() + (box.height() + m.capHeight()) / 2);
    p.drawText(QPointF(box.left() + (box.width() - m.horizontalAdvance(text)) / 2, base), text);
    p.restore();
}

// A row of keys from x0 to x1 at y.
void KeyRow(QPainter& p, qreal x0, qreal x1, qreal y, qreal pitch, qreal h, QColor colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Each key is 0.72 of a pitch wide, leaving a gap. A key is started while 0.7 of a pitch still
    // fits before x1, and the 0.01 keeps a key whose end lands on x1 despite the rounding of
    // repeated additions. KeyRow(9, 46, ..., 3.1) draws 12 keys, the last at x 43.1.
    for (qreal x = x0; x + pitch * 0.7 <= x1 + 0.01; x += pitch) p.drawRect(QRectF(x, y, pitch * 0.72, h));
}

// top fills the case's upper face and front its front strip; keys and functionKeys colour the two
// kinds of key. BoxComputer never reads functionKeys.
struct DeskLook {
    QColor top, front, keys, functionKeys;
};

// The PMD 85 family: one wedge case holding the keyboard, the name plate on
// its rear panel, a row of function keys and a block of cursor keys.
void WedgeComputer(QPainter& p, const DeskLook& look) {
    // Coordinates are in the model drawing's units, reaching 58.5 across and 32.5 down. The
    // wedge's top face narrows towards the back, and a front strip sits below it.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(look.top);
    p.drawPolygon(QPolygonF({QPointF(5.5, 0.5), QPointF(54.5, 0.5), QPointF(58.5, 27.5), QPointF(1.5, 27.5)}));
    p.setBrush(look.front);
    p.drawRect(QRectF(1.5, 27.5, 57, 5));
    p.setPen(QPen(look.front, 1));
    p.drawLine(QPointF(4.4, 12.5), QPointF(55.6, 12.5));  // the rear ridge
    // One row of function keys along the ridge, in their own colour.
    KeyRow(p, 9, 46, 13.8, 3.1, 1.5, look.functionKeys);
    // Four rows of keys 2.4 apart from y 16. Each row starts 0.6 further right and ends 0.4
    // further right, following the wedge's slant.
    for (int row = 0; row < 4; ++row) KeyRow(p, 7.6 + row * 0.6, 44 + row * 0.4, 16 + row * 2.4, 3.1, 1.7, look.keys);
    p.setBrush(look.keys);
    p.drawRect(QRectF(16, 25.7, 20, 0.9));                 // space bar
    // A cursor block of three rows to the right of the main keys. Only its top row uses the
    // function-key colour, and each lower row moves 0.4 right.
    KeyRow(p, 48, 55, 16, 3.2, 1.7, look.functionKeys);  // cursor block
    KeyRow(p, 48.4, 55.4, 18.4, 3.2, 1.7, look.keys);
    KeyRow(p, 48.8, 55.8, 20.8, 3.2, 1.7, look.keys);
}

// The Didaktik Alfa: a keyboard in front of a tall rear box.
void BoxComputer(QPainter& p, const DeskLook& look) {
    // The rear box is drawn first, then the keyboard's face below it and a front strip.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(look.front);
    p.drawRect(QRectF(2.5, 0.5, 55, 12));
    p.setBrush(look.top);
    p.drawPolygon(QPolygonF({QPointF(2.5, 12.5), QPointF(57.5, 12.5), QPointF(58.5, 28.5), QPointF(1.5, 28.5)}));
    p.setBrush(look.front);
    p.drawRect(QRectF(1.5, 28.5, 57, 4));
    // Ventilation slots and the lamp of the rear box.
    p.setPen(QPen(look.top.darker(140), 1));
    for (qreal x = 5; x < 11; x += 2) p.drawLine(QPointF(x, 3), QPointF(x, 10));
    Dot(p, kRed, QPointF(13, 6.5), 1.3);
    // Row k starts at 5 + k and ends at 55 - (3 - k) * 0.5, so row 0 spans 5 to 53.5 and row 3
    // spans 8 to 55. The rows are 2.9 apart.
    for (int row = 0; row < 4; ++row) KeyRow(p, 5 + row, 55 - (3 - row) * 0.5, 14.7 + row * 2.9, 3.3, 2, look.keys);
    p.setPen(Qt::NoPen);
    p.setBrush(look.keys);
    p.drawRect(QRectF(17, 26.5, 24, 1));
}

// The Mato: a small, low case with a plain block of keys.
void SmallComputer(QPainter& p) {
    // Uses fixed colours instead of a DeskLook: a rounded case, a lower strip, three rows of keys,
    // a space bar and a green lamp.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(232, 226, 208));
    p.drawRoundedRect(QRectF(7.5, 1.5, 45, 26), 3, 3);
    p.setBrush(QColor(190, 182, 160));
    p.drawRoundedRect(QRectF(7.5, 26.5, 45, 5), 2, 2);
    p.setPen(Qt::NoPen);
    // Row k runs from 11 + k to 49 - (2 - k), so each row moves one unit right at both ends.
    for (int row = 0; row < 3; ++row) KeyRow(p, 11 + row, 49 - (2 - row), 15.5 + row * 3, 3, 2.1, QColor(70, 90, 120));
    p.setBrush(QColor(70, 90, 120));
    p.drawRect(QRectF(19, 24.5, 20, 1));
    Dot(p, kGreen, QPointF(48.5, 7), 1);
}

// The Consul 2717: a flat system unit and a keyboard of its own on a cable.
void SplitComputer(QPainter& p) {
    // The system unit is drawn at the top. The cable is drawn before the keyboard, so the keyboard
    // covers its end at (36, 19.5).
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(185, 185, 180));
    p.drawRect(QRectF(4.5, 0.5, 51, 13));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(40.5, 5.5, 10, 2));  // a drive slot
    Dot(p, kRed, QPointF(52.5, 10.5), 1);
    // The cable.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    QPainterPath cable(QPointF(44, 13.5));
    cable.cubicTo(QPointF(44, 17), QPointF(36, 15), QPointF(36, 19.5));
    p.drawPath(cable);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(220, 215, 200));
    p.drawPolygon(QPolygonF({QPointF(4.5, 19.5), QPointF(55.5, 19.5), QPointF(57.5, 29.5), QPointF(2.5, 29.5)}));
    p.setBrush(QColor(170, 165, 150));
    p.drawRect(QRectF(2.5, 29.5, 55, 2));
    // Three rows of keys, each starting half a unit further right, all ending at x 53.
    for (int row = 0; row < 3; ++row) KeyRow(p, 7 + row * 0.5, 53, 20.8 + row * 2.5, 2.9, 1.7, QColor(80, 80, 85));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 85));
    p.drawRect(QRectF(18, 28.2, 22, 0.8));
}

// Shared plate colours for kPlates. That table is indexed by model number 0 to 7, which
// PlateLetterHeight and ModelPicture check before indexing it.
const QColor kPlateWhite(245, 245, 245), kPlateBlack(25, 25, 25);

// The name plate of each model, in model order.
const Plate kPlates[8] = {
    {QRectF(8, 1.5, 40, 10.5), "85-1", kPlateBlack, kPlateWhite},
    {QRectF(8, 1.5, 40, 10.5), "85-2", kPlateBlack, kPlateWhite},
    {QRectF(8, 1.5, 40, 10.5), "85-2A", QColor(200, 40, 30), kPlateWhite},
    {QRectF(8, 1.5, 40, 10.5), "85-3", kPlateWhite, kPlateBlack},
    {QRectF(11, 3, 34, 10.5), "Maťo", QColor(200, 60, 40), kPlateWhite},
    {QRectF(16, 1.5, 40.5, 10.5), "Alfa", kPlateWhite, QColor(30, 50, 110)},
    {QRectF(16, 1.5, 40.5, 10.5), "Alfa 2", kPlateWhite, QColor(40, 80, 40)},
    {QRectF(7, 1.5, 32, 10.5), "2717", QColor(40, 60, 120), kPlateWhite},
};

// A size x size picture drawn on the 16 x 16 grid.
template <class F>
QPixmap OnGrid(int size, F draw) {
    // The painter is scaled by size / 16 so the 16-unit grid fills the image; at size 32 each unit
    // is 2 pixels. p.end() finishes painting before the image is turned into a pixmap.
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace

// One command's picture at size x size pixels.
QPixmap CommandPicture(Command command, int size) {
    return OnGrid(size, [command](QPainter& p) { DrawCommand(p, command); });
}

// Holds the 16 and 32 pixel versions of the same picture, and QIcon picks the closer one for the
// size asked.
QIcon CommandIcon(Command command) {
    QIcon icon;
    icon.addPixmap(CommandPicture(command, 16));
    icon.addPixmap(CommandPicture(command, 32));
    return icon;
}

// For each size, the On state gets the plain picture and the Off state the same picture with the
// red stroke over it.
QIcon ToggleIcon(Command command) {
    QIcon icon;
    for (int size : {16, 32}) {
        const QPixmap on = CommandPicture(command, size);
        // Off: the same picture, as strong, struck through; the style greys
        // both for a disabled button.
        const QPixmap off = OnGrid(size, [command](QPainter& p) {
            DrawCommand(p, command);
            StrikeThrough(p);
        });
        // Both pixmaps are stored for the Normal mode only, so disabled looks are left to the
        // style.
        icon.addPixmap(on, QIcon::Normal, QIcon::On);
        icon.addPixmap(off, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

// Two different commands' pictures, one for the Off state and one for the On state, each at 16 and
// 32 pixels.
QIcon TwoStateIcon(Command off, Command on) {
    QIcon icon;
    for (int size : {16, 32}) {
        icon.addPixmap(CommandPicture(off, size), QIcon::Normal, QIcon::Off);
        icon.addPixmap(CommandPicture(on, size), QIcon::Normal, QIcon::On);
    }
    return icon;
}

// One settings page's picture at size x size pixels, on the same 16-unit grid as the commands.
QPixmap SubjectPicture(Subject subject, int size) {
    return OnGrid(size, [subject](QPainter& p) { DrawSubject(p, subject); });
}

// Settings pictures come in 24 and 40 pixel versions.
QIcon SubjectIcon(Subject subject) {
    QIcon icon;
    icon.addPixmap(SubjectPicture(subject, 24));
    icon.addPixmap(SubjectPicture(subject, 40));
    return icon;
}

// The painter is scaled by size / kRomStatusSize so the status grid fills the image.
QPixmap RomStatusPicture(int status, int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / qreal(kRomStatusSize), size / qreal(kRomStatusSize));
    // clamp keeps status within 0 to kRomStatusCount - 1. A negative status draws the tick, and
    // one past the range draws the picture of the last status.
    DrawRomStatus(p, std::clamp(status, 0, kRomStatusCount - 1));
    p.end();
    return QPixmap::fromImage(image);
}

// Returns 0 for a model outside 0 to 7. Otherwise it builds the font at the same width /
// kModelWidth scale ModelPicture uses, so the result is the drawn capitals' pixel height,
// truncated to an int.
int PlateLetterHeight(int model, int width) {
    if (model < 0 || model > 7) return 0;
    return int(QFontMetricsF(PlateFont(kPlates[model], qreal(width) / kModelWidth)).capHeight());
}

// The height follows the width at the drawing's own proportions: kModelHeight times the scale,
// rounded.
QPixmap ModelPicture(int model, int width) {
    const qreal scale = qreal(width) / kModelWidth;
    QImage image = Blank(width, qRound(kModelHeight * scale));
    // A model outside 0 to 7 gets a blank image of the right size, returned before any painting
    // and before kPlates is indexed.
    if (model < 0 || model > 7) return QPixmap::fromImage(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Text antialiasing is set for the plate's letters, which DrawPlate draws without the scale.
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    switch (model) {
        case 0:  // light grey case, black keys, red function keys
            WedgeComputer(p, {QColor(205, 205, 200), QColor(150, 150, 145), QColor(35, 35, 35), QColor(200, 45, 40)});
            break;
        case 1:  // cream case
            WedgeComputer(p, {QColor(222, 212, 180), QColor(165, 155, 125), QColor(50, 45, 40), QColor(40, 90, 180)});
            break;
        case 2:
            WedgeComputer(p, {QColor(222, 212, 180), QColor(165, 155, 125), QColor(50, 45, 40), QColor(210, 120, 30)});
            break;
        case 3:  // black case, light keys
            WedgeComputer(p, {QColor(60, 60, 64), QColor(30, 30, 32), QColor(200, 200, 205), QColor(220, 140, 30)});
            break;
        case 4: SmallComputer(p); break;
        case 5:
            // BoxComputer never reads functionKeys, so an invalid QColor fills that slot.
            BoxComputer(p, {QColor(120, 135, 160), QColor(80, 92, 115), QColor(235, 235, 235), QColor()});
            break;
        case 6:
            BoxComputer(p, {QColor(170, 180, 150), QColor(115, 125, 100), QColor(45, 45, 45), QColor()});
            break;
        case 7: SplitComputer(p); break;
    }
    // The plate is drawn last so it lies over the case, at the room its kPlates entry gives.
    DrawPlate(p, kPlates[model]);
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace ControlPictures
