#pragma once
// Exporting a sequence of predicted shapes as an animation: numbered PNG or
// SVG frames, or one animated GIF.
//
// Between two picked positions the export adds `between` positions evenly
// spaced on the straight line joining them in score space (in both
// ordinations), so that the shape changes smoothly. The GIF loops for ever;
// each frame has its own palette of up to 256 colours quantised from the
// anti-aliased picture, and shows for the window's sequence delay.

#include "model/coords.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace korvane {

class TVisSeqList;

enum class SequenceFormat { PngFrames, SvgFrames, Gif };

struct SequenceExportChoice {
    QString fileName; // the GIF, or the name the numbered frames are made from
    SequenceFormat format = SequenceFormat::Gif;
    int between = 10; // interpolated positions between two picked ones
};

// One frame of an export: its position in the block-1 and the block-2
// ordination.
struct SequencePosition {
    Tcoords pos1, pos2;
};

// The picked frames with `between` positions inserted between each two:
// k frames give k + (k - 1) between positions.
std::vector<SequencePosition> InterpolatedPositions(const TVisSeqList& sequence, int between);

// "shape.png" -> "shape-001.png", ... (at least three digits, more when the
// count needs them).
QString NumberedFrameName(const QString& fileName, int frame, int count);

// An animated GIF of width x height built frame by frame (only the encoded
// file is kept, so a long sequence needs little memory): it loops for ever
// and shows each frame for `delayMs` milliseconds (rounded to hundredths of a
// second). The encoder's failures raise EPlatformError.
class TAnimatedGif {
public:
    TAnimatedGif(int width, int height, int delayMs);
    ~TAnimatedGif();
    TAnimatedGif(const TAnimatedGif&) = delete;
    TAnimatedGif& operator=(const TAnimatedGif&) = delete;

    void AddFrame(const QImage& frame);
    int Frames() const { return frames_; }
    // The whole file; no frame can be added after it.
    QByteArray Finish();

private:
    struct Encoder;
    int width_, height_, delayCs_;
    int frames_ = 0;
    QByteArray bytes_;
    std::unique_ptr<Encoder> encoder_;
};

// The export's own questions: the format, the number of positions between
// two picked ones, and the file.
class TSequenceExportDialog : public QDialog {
    Q_OBJECT
public:
    TSequenceExportDialog(const QString& initialFolder, QWidget* parent = nullptr);

    SequenceExportChoice Choice() const;

    QComboBox* FormatCombo = nullptr;
    QSpinBox* BetweenSpin = nullptr;
    QLineEdit* FileEdit = nullptr;

private:
    void Browse();

    QString folder_;
};

// Shows the dialog; nothing when cancelled or no file was named.
std::optional<SequenceExportChoice> AskSequenceExport(QWidget* parent, const QString& initialFolder);

} // namespace korvane
