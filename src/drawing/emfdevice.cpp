/*
 * Turns what a QPainter draws into an enhanced metafile held in memory. The device owns one paint
 * engine. State changes are only remembered; the draw calls then map their points, select a pen,
 * brush or font when it differs from what the file last selected, and append finished records to
 * one byte array. end() closes that stream and puts the header in front, because the header holds
 * the record count and the total length. The order is therefore begin, draw, end, data().
 */
#include "drawing/emfdevice.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace korvane {

namespace {

// Stock objects and GDI constants.
constexpr quint32 kNullBrush = 0x80000005;
constexpr quint32 kNullPen = 0x80000008;
constexpr quint32 kTransparent = 1, kOpaque = 2;
constexpr quint32 kAlternate = 1, kWinding = 2;
constexpr quint32 kTaBaseline = 24;
constexpr quint32 kSignature = 0x464D4520; // " EMF"

// Handle slots: each kind alternates between two, so that the new object is
// selected before the old one is deleted.
constexpr quint32 kPenSlots[2] = {1, 2};
constexpr quint32 kBrushSlots[2] = {3, 4};
constexpr quint32 kFontSlots[2] = {5, 6};
constexpr quint16 kHandleCount = 7;

// A reference device of 1920 x 1440 pixels at 96 dpi measures exactly
// 508 x 381 mm, so readers derive the dpi without rounding.
constexpr qint32 kRefWidth = 1920, kRefHeight = 1440, kRefWidthMM = 508, kRefHeightMM = 381;

// Red goes into the lowest byte: red 0x12, green 0x34, blue 0x56 gives 0x563412. Alpha is dropped,
// and toRgb() first converts colours given as HSV or CMYK.
quint32 ColorRef(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return static_cast<quint32>(rgb.red()) | (static_cast<quint32>(rgb.green()) << 8) |
           (static_cast<quint32>(rgb.blue()) << 16);
}

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3. Infinite and NaN input becomes 0. Half
// the int range as limit lets callers add or subtract two results, as in y - ascent, without
// overflow.
qint32 Coord(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<qint32>(std::clamp(std::lround(v), static_cast<long>(INT_MIN / 2), static_cast<long>(INT_MAX / 2)));
}

// One record under construction: type and size first, the size filled in
// and the length padded to a multiple of 4 when it is finished.
class Record {
public:
    explicit Record(quint32 type)
    {
        u32(type);
        u32(0);
    }
    Record& u8(quint8 v)
    {
        bytes_.append(static_cast<char>(v));
        return *this;
    }
    // Integers go out low byte first whatever the byte order of the machine: 0x0102 is written 02
    // 01.
    Record& u16(quint16 v)
    {
        for (int i = 0; i < 2; ++i)
            u8(static_cast<quint8>(v >> (8 * i)));
        return *this;
    }
    Record& i16(qint16 v) { return u16(static_cast<quint16>(v)); }
    Record& u32(quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<quint8>(v >> (8 * i)));
        return *this;
    }
    Record& i32(qint32 v) { return u32(static_cast<quint32>(v)); }
    Record& f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Record& rect(qint32 l, qint32 t, qint32 r, qint32 b) { return i32(l).i32(t).i32(r).i32(b); }
    Record& raw(const QByteArray& b)
    {
        bytes_.append(b);
        return *this;
    }
    Record& pad()
    {
        while (bytes_.size() % 4)
            u8(0);
        return *this;
    }
    qsizetype size() const { return bytes_.size(); }
    void setU32(qsizetype at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<char>(v >> (8 * i));
    }
    // The size, at byte offset 4, counts the padding, so padding comes first: 82 bytes become 84,
    // and the record says 84.
    QByteArray finish()
    {
        pad();
        setU32(4, static_cast<quint32>(bytes_.size()));
        return bytes_;
    }

private:
    QByteArray bytes_;
};

// Low byte first, with no terminator. A character outside the basic plane takes two units, so the
// byte count is twice s.size(), which the length fields rely on.
QByteArray Utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(static_cast<char>(c.unicode() & 0xFF));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return b;
}

// Width in device pixels; equal keys mean that the selected pen can stay. Style 5 stands for no
// pen.
struct PenKey {
    quint32 style;
    qint32 width;
    quint32 color;
    bool operator==(const PenKey&) const = default;
};

struct FontKey {
    QString face;
    qint32 height;
    qint32 weight;
    bool italic;
    bool underline;
    bool strikeOut;
    bool operator==(const FontKey&) const = default;
};

} // namespace

class EmfPaintEngine : public QPaintEngine {
public:
    // AllFeatures keeps QPainter from emulating anything, so coordinates arrive untransformed and
    // the engine maps them itself.
    EmfPaintEngine(int width, int height, QString description)
        : QPaintEngine(QPaintEngine::AllFeatures), width_(width), height_(height), description_(std::move(description))
    {
    }

    // Forgets the last pen, font and text colour, so that the first use writes them again. Fill
    // mode 0 equals neither kAlternate nor kWinding, hence the first filled shape writes its mode.
    // Text relies on the two records written here: a transparent background and a reference point
    // on the baseline.
    bool begin(QPaintDevice*) override
    {
        records_.clear();
        recordCount_ = 0;
        file_.clear();
        selectedPen_.reset();
        selectedBrush_.reset();
        selectedFont_.reset();
        textColor_.reset();
        bkMode_ = 0;
        fillMode_ = 0;
        Emit(Record(emr::SETBKMODE).u32(kTransparent));
        bkMode_ = kTransparent;
        Emit(Record(emr::SETTEXTALIGN).u32(kTaBaseline));
        setActive(true);
        return true;
    }

    // The end record must be written before Header() runs, to be in the count and the length. Its
    // last field, 20, repeats its own size: 8 bytes of type and size and three fields of 4.
    bool end() override
    {
        Emit(Record(emr::EOF_).u32(0).u32(16).u32(20));
        file_ = Header() + records_;
        records_.clear();
        setActive(false);
        return true;
    }

    // Writes no record: the Select and Set methods compare these copies with the file's state when
    // a draw call needs them, so changes with no drawing after them leave nothing in the file.
    void updateState(const QPaintEngineState& s) override
    {
        const DirtyFlags f = s.state();
        if (f & DirtyPen)
            pen_ = s.pen();
        if (f & DirtyBrush)
            brush_ = s.brush();
        if (f & DirtyFont)
            font_ = s.font();
        if (f & DirtyTransform)
            transform_ = s.transform();
        if (f & DirtyBackgroundMode)
            bgMode_ = s.backgroundMode();
        if (f & DirtyBackground)
            bgBrush_ = s.backgroundBrush();
    }

    Type type() const override { return QPaintEngine::User; }

    void drawLines(const QLineF* lines, int count) override
    {
        SelectPen();
        for (int i = 0; i < count; ++i) {
            const QPointF pts[2] = {lines[i].p1(), lines[i].p2()};
            Poly(emr::POLYLINE16, emr::POLYLINE, pts, 2);
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }

    // An open polyline takes the pen only. Winding mode fills by winding; the odd-even and convex
    // modes both use the alternate rule. A count of 0 leaves before any record is written.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0)
            return;
        SelectPen();
        if (mode == PolylineMode) {
            Poly(emr::POLYLINE16, emr::POLYLINE, points, count);
            return;
        }
        SelectBrush();
        SetFillMode(mode == WindingMode ? kWinding : kAlternate);
        Poly(emr::POLYGON16, emr::POLYGON, points, count);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        std::vector<QPointF> f(points, points + count);
        drawPolygon(f.data(), count, mode);
    }

    // A point is one pixel whatever the pen's width. SETPIXELV carries its own colour, so no pen
    // is selected.
    void drawPoints(const QPointF* points, int count) override
    {
        if (pen_.style() == Qt::NoPen)
            return;
        for (int i = 0; i < count; ++i) {
            const QPointF p = transform_.map(points[i]);
            Emit(Record(emr::SETPIXELV).i32(Coord(p.x())).i32(Coord(p.y())).u32(ColorRef(pen_.color())));
        }
    }
    void drawPoints(const QPoint* points, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QPointF p(points[i]);
            drawPoints(&p, 1);
        }
    }

    // The ELLIPSE record holds an upright box only, so a rotated or sheared ellipse goes out as a
    // path, still in logical coordinates because drawPath() maps it.
    void drawEllipse(const QRectF& r) override
    {
        if (!AxisAligned()) {
            QPainterPath path;
            path.addEllipse(r);
            drawPath(path);
            return;
        }
        SelectPen();
        SelectBrush();
        const QRectF m = transform_.mapRect(r);
        Emit(Record(emr::ELLIPSE).rect(Coord(m.left()), Coord(m.top()), Coord(m.right()), Coord(m.bottom())));
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            if (!AxisAligned()) {
                const QPolygonF p(rects[i]);
                // A polygon made from a rectangle has five points, the first repeated at the end;
                // four are enough because the record closes itself.
                drawPolygon(p.constData(), 4, OddEvenMode);
                continue;
            }
            SelectPen();
            SelectBrush();
            const QRectF m = transform_.mapRect(rects[i]);
            Emit(Record(emr::RECTANGLE).rect(Coord(m.left()), Coord(m.top()), Coord(m.right()), Coord(m.bottom())));
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }

    // Curves are flattened to line segments. With no brush each subpath is a polyline, open unless
    // it returns to its start; with one, the subpaths go together to PolyPolygon() so that the
    // fill rule can leave holes.
    void drawPath(const QPainterPath& path) override
    {
        // Already in device coordinates: the transformation is applied here.
        const QList<QPolygonF> polygons = path.toSubpathPolygons(transform_);
        if (polygons.isEmpty())
            return;
        SelectPen();
        if (brush_.style() == Qt::NoBrush) {
            for (const QPolygonF& p : polygons)
                PolyDevice(emr::POLYLINE16, emr::POLYLINE, p);
            return;
        }
        SelectBrush();
        SetFillMode(path.fillRule() == Qt::WindingFill ? kWinding : kAlternate);
        PolyPolygon(polygons);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        const double scale = Scale();
        const QFont font = item.font();
        // pixelSize() is -1 for a font sized in points; then 12 pt gives 12 * 96 / 72 = 16 pixels.
        const double pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * TEmfDevice::kDpi / 72.0;
        SelectFont(font, Coord(pixelSize * scale));
        SetTextColor(pen_.color());
        SetBackgroundMode();
        const QPointF at = transform_.map(p);

        // The advance of every character, accumulated before rounding so that
        // the text keeps its length.
        const QFontMetricsF metrics(font, paintDevice());
        std::vector<qint32> dx;
        // `placed` is the rounded end of the text so far. Advances of 5.4 end at 5.4, 10.8 and
        // 16.2, rounded to 5, 11 and 16, so the steps are 5, 6 and 5; rounding each alone would
        // give 15 in place of 16.
        qint32 placed = 0;
        for (qsizetype i = 1; i <= text.size(); ++i) {
            const qint32 end = Coord(metrics.horizontalAdvance(text.left(i)) * scale);
            dx.push_back(end - placed);
            placed = end;
        }
        const QByteArray chars = Utf16(text);
        const quint32 n = static_cast<quint32>(text.size());
        // The fixed fields take 76 bytes and the string follows. Three characters take 6 bytes,
        // padded to 8, so the advances start at 84. A field added before the string would move
        // both offsets.
        const quint32 offString = 76;
        const quint32 offDx = offString + static_cast<quint32>((chars.size() + 3) / 4 * 4);
        Record r(emr::EXTTEXTOUTW);
        const qint32 x = Coord(at.x()), y = Coord(at.y());
        const qint32 ascent = Coord(metrics.ascent() * scale), descent = Coord(metrics.descent() * scale);
        r.rect(x, y - ascent, x + placed, y + descent); // bounds
        r.u32(1);                                        // GM_COMPATIBLE
        r.f32(0).f32(0);                                 // exScale, eyScale
        r.i32(x).i32(y).u32(n).u32(offString).u32(0);    // reference, chars, string, options
        r.rect(0, 0, -1, -1);                            // no clipping rectangle
        r.u32(offDx);
        r.raw(chars).pad();
        for (qint32 d : dx)
            r.i32(d);
        Emit(std::move(r));
    }

    // Flattens the source part and writes it as an uncompressed bitmap that the reader stretches
    // to the upright box around the mapped target. A null copy, as from an empty image, writes
    // nothing.
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        QImage part = image.copy(sr.toAlignedRect());
        if (part.isNull())
            return;
        // Transparent parts over white, as a bitmap without alpha shows them.
        QImage rgb(part.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        {
            QPainter p(&rgb);
            p.drawImage(0, 0, part);
        }
        const QRectF m = transform_.mapRect(r);
        const qint32 w = rgb.width(), h = rgb.height();
        // At four bytes a pixel the rows need no padding: 10 x 5 pixels take 200 bytes.
        const quint32 bitsSize = static_cast<quint32>(w) * static_cast<quint32>(h) * 4;
        Record rec(emr::STRETCHDIBITS);
        rec.rect(Coord(m.left()), Coord(m.top()), Coord(m.right()), Coord(m.bottom()));
        rec.i32(Coord(m.left())).i32(Coord(m.top())); // destination
        rec.i32(0).i32(0).i32(w).i32(h);             // source
        // The fields before the bitmap header fill 80 bytes and that header 40, which puts the
        // pixels at 120.
        rec.u32(80).u32(40).u32(120).u32(bitsSize);   // header and bits offsets, sizes
        rec.u32(0).u32(0x00CC0020);                   // DIB_RGB_COLORS, SRCCOPY
        rec.i32(Coord(m.width())).i32(Coord(m.height()));
        // BITMAPINFOHEADER: bottom-up, 32 bits, uncompressed.
        rec.u32(40).i32(w).i32(h).u16(1).u16(32).u32(0).u32(bitsSize).i32(3780).i32(3780).u32(0).u32(0);
        // The positive height in the bitmap header means that the last row comes first.
        for (int y = h - 1; y >= 0; --y)
            rec.raw(QByteArray(reinterpret_cast<const char*>(rgb.constScanLine(y)), w * 4));
        Emit(std::move(rec));
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    QByteArray data() const { return file_; }

private:
    // Draw calls must add records through here: finish() pads and sizes them, and the count that
    // Header() needs goes up with each.
    void Emit(Record r)
    {
        records_.append(r.finish());
        ++recordCount_;
    }

    // QTransform orders its types, with TxScale below rotation, so this holds for identity,
    // translation and scaling. A quarter turn counts as rotation.
    bool AxisAligned() const { return transform_.type() <= QTransform::TxScale; }
    // One factor for lengths without direction, such as pen widths and font heights: 2 across and
    // 8 down gives sqrt(16) = 4.
    double Scale() const { return std::sqrt(std::abs(transform_.determinant())); }

    // Writes records only if the pen wanted differs from the selected one. A cosmetic pen keeps
    // its width under scaling; with others 2.5 at scale 2 gives 5. Styles not listed, custom
    // dashes among them, go out solid.
    void SelectPen()
    {
        PenKey key{5, 0, 0};
        if (pen_.style() != Qt::NoPen) {
            quint32 style = 0;
            switch (pen_.style()) {
            case Qt::DashLine:
                style = 1;
                break;
            case Qt::DotLine:
                style = 2;
                break;
            case Qt::DashDotLine:
                style = 3;
                break;
            case Qt::DashDotDotLine:
                style = 4;
                break;
            default:
                break;
            }
            const double w = pen_.widthF();
            key = {style, pen_.isCosmetic() || w <= 0 ? Coord(w) : Coord(w * Scale()), ColorRef(pen_.color())};
        }
        if (selectedPen_ && *selectedPen_ == key)
            return;
        // The null pen is a stock object, so nothing is created, and a pen of ours is deleted if
        // one was selected. penSlot_ stays: its slot is now empty and the next pen takes the
        // other.
        if (key.style == 5) {
            SelectReplacing(kNullPen, penSlot_, selectedPen_.has_value() && selectedPen_->style != 5);
        } else {
            // With penSlot_ at 1 the new pen gets handle 1; with penSlot_ at 0 it gets handle 2
            // and handle 1 is deleted. penSlot_ may flip only after SelectReplacing() has used the
            // old value.
            const quint32 slot = kPenSlots[penSlot_ ^ 1];
            Emit(Record(emr::CREATEPEN).u32(slot).u32(key.style).i32(key.width).i32(0).u32(key.color));
            SelectReplacing(slot, penSlot_, selectedPen_.has_value() && selectedPen_->style != 5);
            penSlot_ ^= 1;
        }
        selectedPen_ = key;
    }

    void SelectBrush()
    {
        const bool none = brush_.style() == Qt::NoBrush;
        const quint32 color = none ? 0 : ColorRef(brush_.color());
        // Black is colour 0 too, so "no brush" needs the empty key to differ from it.
        const std::optional<quint32> key = none ? std::nullopt : std::optional<quint32>(color);
        if (brushSelected_ && selectedBrush_ == key)
            return;
        const bool ownedBefore = brushSelected_ && selectedBrush_.has_value();
        if (none) {
            SelectReplacing(kNullBrush, brushSlot_, ownedBefore, kBrushSlots);
        } else {
            const quint32 slot = kBrushSlots[brushSlot_ ^ 1];
            Emit(Record(emr::CREATEBRUSHINDIRECT).u32(slot).u32(0).u32(color).u32(0));
            SelectReplacing(slot, brushSlot_, ownedBefore, kBrushSlots);
            brushSlot_ ^= 1;
        }
        selectedBrush_ = key;
        brushSelected_ = true;
    }

    // The negative height means character size without leading in a font record; it is at least 1
    // in size because 0 would let the reader choose. The name is cut to 31 units, 62 bytes, so
    // that its 64-byte field ends in a zero.
    void SelectFont(const QFont& font, qint32 pixelHeight)
    {
        const QStringList families = font.families();
        FontKey key{(families.isEmpty() ? font.family() : families.first()).left(31), -std::max(1, pixelHeight),
                    font.weight(), font.italic(), font.underline(), font.strikeOut()};
        if (selectedFont_ && *selectedFont_ == key)
            return;
        const quint32 slot = kFontSlots[fontSlot_ ^ 1];
        Record r(emr::EXTCREATEFONTINDIRECTW);
        r.u32(slot);
        r.i32(key.height).i32(0).i32(0).i32(0).i32(key.weight);
        r.u8(key.italic ? 1 : 0).u8(key.underline ? 1 : 0).u8(key.strikeOut ? 1 : 0);
        r.u8(1).u8(0).u8(0).u8(0).u8(0); // DEFAULT_CHARSET, precisions, quality, pitch
        QByteArray face = Utf16(key.face);
        face.append(QByteArray(64 - face.size(), '\0'));
        r.raw(face);
        Emit(std::move(r));
        SelectReplacing(slot, fontSlot_, selectedFont_.has_value(), kFontSlots);
        fontSlot_ ^= 1;
        selectedFont_ = key;
    }

    // Selects `object`, then deletes the object this kind held in `slot`
    // when it was one of ours.
    void SelectReplacing(quint32 object, int slot, bool deleteOld, const quint32 (&slotTable)[2] = kPenSlots)
    {
        // `slot` is an index into the table, not a handle. The default table is that of the pens,
        // so brushes and fonts must pass their own.
        Emit(Record(emr::SELECTOBJECT).u32(object));
        if (deleteOld)
            Emit(Record(emr::DELETEOBJECT).u32(slotTable[slot]));
    }

    void SetTextColor(const QColor& c)
    {
        const quint32 ref = ColorRef(c);
        if (textColor_ == ref)
            return;
        Emit(Record(emr::SETTEXTCOLOR).u32(ref));
        textColor_ = ref;
    }

    // In opaque mode the background colour is written for each text without comparison; the mode
    // is written only when it changes.
    void SetBackgroundMode()
    {
        const quint32 mode = bgMode_ == Qt::OpaqueMode ? kOpaque : kTransparent;
        if (mode == kOpaque)
            Emit(Record(emr::SETBKCOLOR).u32(ColorRef(bgBrush_.color())));
        if (mode != bkMode_)
            Emit(Record(emr::SETBKMODE).u32(mode));
        bkMode_ = mode;
    }

    void SetFillMode(quint32 mode)
    {
        if (mode == fillMode_)
            return;
        Emit(Record(emr::SETPOLYFILLMODE).u32(mode));
        fillMode_ = mode;
    }

    static void Bounds(const QPolygonF& p, Record& r)
    {
        const QRectF b = p.boundingRect();
        r.rect(Coord(b.left()), Coord(b.top()), Coord(b.right()), Coord(b.bottom()));
    }

    // Testing before rounding is enough: the limits are whole numbers, so a value within them
    // cannot round beyond them. 32767.4 already takes the 32-bit record.
    static bool Fits16(const QPolygonF& p)
    {
        const QRectF b = p.boundingRect();
        return b.left() >= -32768 && b.top() >= -32768 && b.right() <= 32767 && b.bottom() <= 32767;
    }

    // Takes logical points. Points already mapped go to PolyDevice(), or the transformation would
    // count twice.
    void Poly(quint32 type16, quint32 type32, const QPointF* points, int count)
    {
        QPolygonF p;
        p.reserve(count);
        for (int i = 0; i < count; ++i)
            p << transform_.map(points[i]);
        PolyDevice(type16, type32, p);
    }

    // A polyline or polygon already in device coordinates.
    void PolyDevice(quint32 type16, quint32 type32, const QPolygonF& p)
    {
        if (p.isEmpty())
            return;
        // A point takes 4 bytes in the 16-bit record and 8 in the other.
        const bool small = Fits16(p);
        Record r(small ? type16 : type32);
        Bounds(p, r);
        r.u32(static_cast<quint32>(p.size()));
        for (const QPointF& q : p) {
            if (small)
                r.i16(static_cast<qint16>(Coord(q.x()))).i16(static_cast<qint16>(Coord(q.y())));
            else
                r.i32(Coord(q.x())).i32(Coord(q.y()));
        }
        Emit(std::move(r));
    }

    // Two closed squares of 5 points give the counts 2 and 10, then 5 and 5, then the ten points
    // in the same order. If one coordinate leaves the 16-bit range, each subpath becomes a polygon
    // record of its own.
    void PolyPolygon(const QList<QPolygonF>& polygons)
    {
        QPolygonF all;
        for (const QPolygonF& p : polygons)
            all += p;
        if (!Fits16(all)) {
            for (const QPolygonF& p : polygons)
                PolyDevice(emr::POLYGON16, emr::POLYGON, p);
            return;
        }
        Record r(emr::POLYPOLYGON16);
        Bounds(all, r);
        r.u32(static_cast<quint32>(polygons.size())).u32(static_cast<quint32>(all.size()));
        for (const QPolygonF& p : polygons)
            r.u32(static_cast<quint32>(p.size()));
        for (const QPointF& q : all)
            r.i16(static_cast<qint16>(Coord(q.x()))).i16(static_cast<qint16>(Coord(q.y())));
        Emit(std::move(r));
    }

    // Needs the finished records_, end record included. The header does not pass through Emit(),
    // so the count adds 1 for it.
    QByteArray Header() const
    {
        const QByteArray description = Utf16(description_);
        // 96 pixels are one inch, which is 2540 hundredths of a millimetre.
        const qint32 frameRight = Coord(width_ * 2540.0 / TEmfDevice::kDpi);
        const qint32 frameBottom = Coord(height_ * 2540.0 / TEmfDevice::kDpi);
        Record h(emr::HEADER);
        h.rect(0, 0, width_ - 1, height_ - 1);       // bounds, inclusive pixels
        h.rect(0, 0, frameRight, frameBottom);         // frame, 0.01 mm
        h.u32(kSignature).u32(0x10000);
        // Byte offset 48, kept because the file length includes this record, whose padded size is
        // known only after finish().
        const qsizetype sizeAt = h.size();
        h.u32(0);                                      // nBytes, below
        h.u32(static_cast<quint32>(recordCount_ + 1)); // with the header
        h.u16(kHandleCount).u16(0);
        // The length counts characters of two bytes each; the fixed fields end at byte 108, where
        // the description starts.
        h.u32(static_cast<quint32>(description.size() / 2)).u32(108);
        h.u32(0);                                      // palette entries
        h.i32(kRefWidth).i32(kRefHeight).i32(kRefWidthMM).i32(kRefHeightMM);
        h.u32(0).u32(0).u32(0);                        // no pixel format, no OpenGL
        h.i32(kRefWidthMM * 1000).i32(kRefHeightMM * 1000);
        h.raw(description);
        QByteArray bytes = h.finish();
        const quint32 total = static_cast<quint32>(bytes.size() + records_.size());
        for (int i = 0; i < 4; ++i)
            bytes[sizeAt + i] = static_cast<char>(total >> (8 * i));
        return bytes;
    }

    int width_, height_;
    QString description_;
    QByteArray records_;
    QByteArray file_;
    int recordCount_ = 0;

    // The painter's state as last reported, in logical units; the selected values below tell what
    // the file holds.
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform transform_;
    Qt::BGMode bgMode_ = Qt::TransparentMode;
    QBrush bgBrush_;

    std::optional<PenKey> selectedPen_;
    int penSlot_ = 1;
    std::optional<quint32> selectedBrush_;
    bool brushSelected_ = false;
    int brushSlot_ = 1;
    std::optional<FontKey> selectedFont_;
    int fontSlot_ = 1;
    std::optional<quint32> textColor_;
    quint32 bkMode_ = 0;
    quint32 fillMode_ = 0;
};

// A width or height below 1 becomes 1. The default names give 7 + 1 + 12 + 2 = 22 characters, 44
// bytes in the header.
TEmfDevice::TEmfDevice(int width, int height, const QString& application, const QString& picture)
    : width_(std::max(1, width)), height_(std::max(1, height))
{
    // "application\0picture\0\0", as the description of a metafile is laid out.
    QString description = application + QChar(0) + picture + QChar(0) + QChar(0);
    engine_ = std::make_unique<EmfPaintEngine>(width_, height_, description);
}

// Defined here because unique_ptr needs the complete EmfPaintEngine to delete it, and the header
// only declares that class.
TEmfDevice::~TEmfDevice() = default;

QPaintEngine* TEmfDevice::paintEngine() const { return engine_.get(); }

QByteArray TEmfDevice::data() const { return engine_->data(); }

// The resolution must be kDpi: the engine's font metrics come from this device, and the header's
// frame is worked out with the same value. 1920 pixels give 508 mm.
int TEmfDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return width_;
    case PdmHeight:
        return height_;
    case PdmWidthMM:
        return static_cast<int>(std::lround(width_ * 25.4 / kDpi));
    case PdmHeightMM:
        return static_cast<int>(std::lround(height_ * 25.4 / kDpi));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kDpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}

} // namespace korvane
