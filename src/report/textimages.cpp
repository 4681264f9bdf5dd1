/*
 * Stores images in a document under generated names and finds them again by name.
 */
#include "report/textimages.h"

#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>
#include <QVariant>

namespace korvane {

QString AddDocumentImage(QTextDocument& doc, const QImage& image)
{
    // A new UUID each time: adding one picture twice gives two independent resources.
    const QString name = QStringLiteral("korvane-image:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    doc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    return name;
}

QImage DocumentImage(const QTextDocument& doc, const QString& name)
{
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
    // The resource may be an image, a pixmap or still encoded bytes; another type gives a null
    // image.
    if (v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.typeId() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.typeId() == QMetaType::QByteArray)
        return QImage::fromData(v.toByteArray());
    return {};
}

} // namespace korvane
