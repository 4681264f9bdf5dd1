#pragma once
// Pictures of a plot: files (BMP, EMF, PNG, SVG, PDF) and the clipboard.
//
// Every picture is drawn by the plot's one drawing routine at the size the
// caller gives, into memory first; a file is then written through SafeFile,
// so a failure never leaves half a picture over an existing file. PNG can be
// 2 or 4 times the size: the painter is scaled (the image's device pixel
// ratio), the plot is not laid out again. BMP, PNG, SVG and PDF are drawn
// anti-aliased; the metafile is not (its readers draw it).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace korvane {

// A plot's drawing routine.
using DrawProc = std::function<void(QPainter& painter, int width, int height)>;

enum class PictureKind { BMP, EMF, PNG, SVG, PDF };

// The kind a file name asks for by its extension, in any case; nothing for
// any other extension.
std::optional<PictureKind> PictureKindOf(const QString& fileName);

// The plot drawn at width x height into an image of `scale` times that size
// (device pixel ratio `scale`), filled white first.
QImage RenderImage(int width, int height, qreal scale, const DrawProc& draw, bool antialias = true);

// The bytes of a picture file of `kind`; `pngScale` (1, 2 or 4) applies to PNG.
QByteArray RenderPicture(PictureKind kind, int width, int height, const DrawProc& draw, int pngScale = 1);

// Draws and writes the picture `fileName` asks for. Any extension other than
// the five raises EzelException "Unsupported file type for pictures of
// screen" before anything is drawn or written; a file that cannot be written
// raises EInOutError naming it (an existing file stays as it was).
void WritePicture(const QString& fileName, int width, int height, const DrawProc& draw, int pngScale = 1);

// The clipboard: a bitmap (image and PNG), and a metafile (the EMF bytes as
// "image/x-emf", an SVG rendering as "image/svg+xml", and an image at
// `scale` times the size for programs that take neither).
void CopyBitmapToClipboard(const QImage& image);
void CopyMetafileToClipboard(int width, int height, const DrawProc& draw, qreal scale = 1);

} // namespace korvane
