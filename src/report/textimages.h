#pragma once
// Pictures held by a rich-text document: stored as image resources under
// names of their own scheme, so that nothing is ever fetched from a path or
// address named inside a loaded file.

#include <QImage>
#include <QString>

class QTextDocument;

namespace korvane {

// Adds the image to the document's resources and returns the name under
// which an image format can show it.
QString AddDocumentImage(QTextDocument& doc, const QImage& image);

// The image a document shows under `name`, or a null image.
QImage DocumentImage(const QTextDocument& doc, const QString& name);

} // namespace korvane
