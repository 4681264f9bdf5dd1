// Prints one line per PNG picture of a folder: its name, its size and the
// SHA-256 of its decoded pixels as 8-bit RGBA, row by row without padding.
// The hash of the pixels, not of the file, so that a different encoder
// (compression level, chunk order, metadata) does not count as a change of
// the picture.
//
//     figure_pixels FOLDER
#include <QCryptographicHash>
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: figure_pixels FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList names = folder.entryList({"*.png"}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "figure_pixels: no PNG picture in %s\n", argv[1]);
        return 1;
    }
    for (const QString& name : names) {
        QImage image(folder.filePath(name));
        if (image.isNull()) {
            std::fprintf(stderr, "figure_pixels: %s is no PNG picture\n", qPrintable(name));
            return 1;
        }
        image = image.convertToFormat(QImage::Format_RGBA8888);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const qsizetype row = qsizetype(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), row));
        std::printf("%s %dx%d %s\n", qPrintable(name), image.width(), image.height(),
                    hash.result().toHex().constData());
    }
    return 0;
}
