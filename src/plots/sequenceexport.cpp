/*
 * Expands picked positions into a smooth series, names numbered picture files, encodes an animated
 * GIF in memory and asks the user for the export's settings. The GIF has a fixed order of calls:
 * the constructor writes the header and the loop extension, each AddFrame() appends one picture,
 * and Finish() closes the stream and returns the bytes. The encoder writes through a callback
 * straight into the object's byte array. The dialog's widgets are turned into a format and a
 * complete file name only when Choice() is called.
 */
#include "plots/sequenceexport.h"

#include "model/ezel_exception.h"
#include "pls/ordination.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gif_lib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace korvane {

// Walks the list once, putting the in-between positions ahead of each picked frame but the first.
// An empty list gives an empty result, and a single frame is returned alone.
std::vector<SequencePosition> InterpolatedPositions(const TVisSeqList& sequence, int between)
{
    // A negative count is treated as 0, which leaves just the picked positions.
    between = std::max(0, between);
    std::vector<SequencePosition> out;
    auto lerp = [](Tcoords a, Tcoords b, double t) { return Tcoords{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
    for (int f = 1; f <= sequence.Count(); ++f) {
        const TVisFrame& frame = sequence.Item(f);
        if (f > 1) {
            const TVisFrame& before = sequence.Item(f - 1);
            for (int k = 1; k <= between; ++k) {
                // Dividing by between + 1 keeps t strictly inside 0..1, so the picked positions
                // are not repeated: between = 3 gives 0.25, 0.5 and 0.75.
                const double t = static_cast<double>(k) / (between + 1);
                out.push_back({lerp(before.XY1, frame.XY1, t), lerp(before.XY2, frame.XY2, t)});
            }
        }
        out.push_back({frame.XY1, frame.XY2});
    }
    return out;
}

// Only the last suffix is split off, so "out/a.b.png" as frame 7 of 120 becomes "out/a.b-007.png".
QString NumberedFrameName(const QString& fileName, int frame, int count)
{
    const QFileInfo info(fileName);
    // The width follows the total, not the frame: with 1200 frames, frame 7 is written 0007, so
    // the names sort in frame order.
    const int digits = std::max(3, static_cast<int>(QString::number(count).size()));
    // The folder part exactly as given, the name numbered.
    const QString folder = fileName.left(fileName.size() - info.fileName().size());
    return folder + QStringLiteral("%1-%2.%3")
                        .arg(info.completeBaseName())
                        .arg(frame, digits, 10, QLatin1Char('0'))
                        .arg(info.suffix());
}

// --- GIF -----------------------------------------------------------------------------

namespace {

// giflib's write callback. UserData is the pointer given to EGifOpen, here the owner's bytes_, so
// that array must stay at its address while the encoder is open. Returning anything but `length`
// would count as a failed write.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

[[noreturn]] void GifFailed(int error)
{
    // GifErrorString returns null for a code it does not know.
    const char* text = GifErrorString(error);
    throw EPlatformError(std::string("The animated GIF could not be written: ") + (text ? text : "unknown error"));
}

// Closes an encoder that Finish() never took, for instance after an exception; the error is
// dropped because a deleter has nobody to report to. Closing may still write to bytes_, which is
// why bytes_ is declared before encoder_ and so destroyed after it.
struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Browsers and viewers repeat an animation for ever when it carries this
// application extension with a loop count of 0.
void PutLooping(GifFileType* gif)
{
    // Listed as single characters because sizeof a string literal would also count its terminating
    // zero, and the block must be exactly 11 bytes long.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        GifFailed(gif->Error);
}

// Splits the picture into colour planes, quantises them to palette indices, refines the palette,
// then writes the control extension, the image descriptor and the rows. The extension must come
// before the descriptor, since it applies to the image that follows it.
void PutFrame(GifFileType* gif, const QImage& frame, int width, int height, int delayCs)
{
    // Every frame takes the animation's size (a larger one is cut, a
    // smaller one padded).
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888).copy(0, 0, width, height);
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<GifByteType> r(n), g(n), b(n), index(n);
    for (int y = 0; y < height; ++y) {
        // Rows are fetched one by one because QImage pads them to 4 bytes: 5 RGB pixels take 15
        // bytes but the next row starts at 16.
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
            r[k] = line[3 * x];
            g[k] = line[3 * x + 1];
            b[k] = line[3 * x + 2];
        }
    }
    GifColorType colors[256] = {};
    int colorCount = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colorCount, r.data(), g.data(),
                          b.data(), index.data(), colors) == GIF_ERROR)
        GifFailed(D_GIF_ERR_NOT_ENOUGH_MEM);
    // The quantiser keeps 5 bits of each primary (white would come out light
    // grey): each palette entry becomes the mean of the pixels it stands for.
    std::vector<std::array<std::uint64_t, 4>> sums(256);
    // Slots 0 to 2 add up red, green and blue; slot 3 counts the pixels of that palette entry.
    for (std::size_t k = 0; k < n; ++k) {
        auto& s = sums[index[k]];
        s[0] += r[k], s[1] += g[k], s[2] += b[k], ++s[3];
    }
    for (int c = 0; c < 256; ++c) {
        const auto& s = sums[static_cast<std::size_t>(c)];
        // An entry no pixel uses keeps the quantiser's colour; its mean would divide by zero.
        if (s[3] == 0)
            continue;
        // Adding half the count rounds to the nearest value: three pixels summing to 764 give (764
        // + 1) / 3 = 255, where plain division gives 254.
        auto mean = [&](std::uint64_t sum) { return static_cast<GifByteType>((sum + s[3] / 2) / s[3]); };
        colors[c] = GifColorType{mean(s[0]), mean(s[1]), mean(s[2])};
    }
    // The full 256 entries are passed whatever colorCount has become, because GifMakeMapObject
    // accepts only powers of two.
    const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, colors));
    if (!map)
        GifFailed(E_GIF_ERR_NOT_ENOUGH_MEM);

    GraphicsControlBlock control{};
    // Each frame covers the whole screen without transparency, so the previous one need not be
    // cleared.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) == GIF_ERROR)
        GifFailed(gif->Error);
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif, index.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width) ==
            GIF_ERROR)
            GifFailed(gif->Error);
}

} // namespace

struct TAnimatedGif::Encoder {
    std::unique_ptr<GifFileType, GifCloser> gif;
};

// The delay is rounded to hundredths of a second, so 125 ms becomes 13. Negative delays count as
// 0, and the upper limit is what the format's 16-bit field can hold.
TAnimatedGif::TAnimatedGif(int width, int height, int delayMs)
    : width_(width), height_(height), delayCs_(std::min(65535, static_cast<int>(std::lround(std::max(0, delayMs) / 10.0)))),
      encoder_(std::make_unique<Encoder>())
{
    int error = 0;
    encoder_->gif.reset(EGifOpen(&bytes_, AppendToBytes, &error));
    if (!encoder_->gif)
        GifFailed(error);
    GifFileType* gif = encoder_->gif.get();
    // Must precede the screen descriptor, which writes the version into the header; extension
    // blocks need the 89a version.
    EGifSetGifVersion(gif, true);
    // No global palette is given, since PutFrame() supplies one with every image.
    if (EGifPutScreenDesc(gif, width_, height_, 8, 0, nullptr) == GIF_ERROR)
        GifFailed(gif->Error);
    PutLooping(gif);
}

// Defaulted here rather than in the header because unique_ptr needs the complete Encoder type to
// destroy it.
TAnimatedGif::~TAnimatedGif() = default;

void TAnimatedGif::AddFrame(const QImage& frame)
{
    // Finish() leaves this pointer null.
    if (!encoder_->gif)
        throw EPlatformError("The animated GIF is finished already.");
    PutFrame(encoder_->gif.get(), frame, width_, height_, delayCs_);
    ++frames_;
}

QByteArray TAnimatedGif::Finish()
{
    int error = 0;
    // release() keeps the deleter from closing the same encoder again. Closing appends the GIF
    // trailer, so bytes_ is complete only after it. A second call finds null and returns the same
    // bytes.
    if (GifFileType* gif = encoder_->gif.release(); gif && EGifCloseFile(gif, &error) == GIF_ERROR)
        GifFailed(error);
    return bytes_;
}

// --- the dialog ----------------------------------------------------------------------

namespace {

struct FormatInfo {
    const char* caption;
    const char* suffix;
    SequenceFormat format;
};

// The row order is the combo box's index order, and Choice() and Browse() look rows up by that
// index. The caption also serves as the file dialog's filter.
const FormatInfo kFormats[] = {
    {"Animated GIF (*.gif)", "gif", SequenceFormat::Gif},
    {"Numbered PNG files (*.png)", "png", SequenceFormat::PngFrames},
    {"Numbered SVG files (*.svg)", "svg", SequenceFormat::SvgFrames},
};

} // namespace

TSequenceExportDialog::TSequenceExportDialog(const QString& initialFolder, QWidget* parent)
    : QDialog(parent), folder_(initialFolder)
{
    setObjectName(QStringLiteral("SequenceExportF"));
    setWindowTitle(QStringLiteral("Export sequence"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    FormatCombo = new QComboBox(this);
    FormatCombo->setObjectName(QStringLiteral("FormatCombo"));
    for (const FormatInfo& f : kFormats)
        FormatCombo->addItem(QString::fromUtf8(f.caption));
    BetweenSpin = new QSpinBox(this);
    BetweenSpin->setObjectName(QStringLiteral("BetweenSpin"));
    BetweenSpin->setRange(0, 100);
    BetweenSpin->setValue(10);
    BetweenSpin->setToolTip(QStringLiteral("Positions added between two picked positions, for a smooth change"));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setMinimumWidth(280);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    // Without this, Enter could press Browse instead of OK, as buttons in a QDialog are
    // auto-default.
    browse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Format:"), FormatCombo);
    form->addRow(QStringLiteral("Positions between frames:"), BetweenSpin);
    form->addRow(QStringLiteral("File:"), fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TSequenceExportDialog::Browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Completes the typed name: with folder "out" and PNG chosen, "walk" becomes "out/walk.png". A
// different suffix is kept and the right one added, so "walk.gif" ends as "walk.gif.png". An empty
// name stays empty.
SequenceExportChoice TSequenceExportDialog::Choice() const
{
    // currentIndex() is -1 when nothing is selected; the first format is used then.
    const FormatInfo& f = kFormats[std::max(0, FormatCombo->currentIndex())];
    SequenceExportChoice c;
    c.format = f.format;
    c.between = BetweenSpin->value();
    c.fileName = FileEdit->text().trimmed();
    if (!c.fileName.isEmpty() && QFileInfo(c.fileName).isRelative() && !folder_.isEmpty())
        c.fileName = QDir(folder_).filePath(c.fileName);
    const QString suffix = QString::fromUtf8(f.suffix);
    if (!c.fileName.isEmpty() && QFileInfo(c.fileName).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        c.fileName += QLatin1Char('.') + suffix;
    return c;
}

void TSequenceExportDialog::Browse()
{
    const FormatInfo& f = kFormats[std::max(0, FormatCombo->currentIndex())];
    const QString start = FileEdit->text().isEmpty() ? folder_ : FileEdit->text();
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export sequence as"), start, QString::fromUtf8(f.caption));
    // A cancelled file dialog returns an empty name and leaves the field as it was.
    if (!name.isEmpty())
        FileEdit->setText(QDir::toNativeSeparators(name));
}

std::optional<SequenceExportChoice> AskSequenceExport(QWidget* parent, const QString& initialFolder)
{
    TSequenceExportDialog dialog(initialFolder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    SequenceExportChoice choice = dialog.Choice();
    if (choice.fileName.isEmpty())
        return std::nullopt;
    return choice;
}

} // namespace korvane
