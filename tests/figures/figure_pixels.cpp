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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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
    // The pictures are decoded and hashed on several threads; the lines are
    // printed in the order of the names.
    std::vector<std::string> lines(static_cast<std::size_t>(names.size()));
    std::atomic<bool> failed{false};
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < names.size(); i = next++) {
            QImage image(folder.filePath(names[i]));
            if (image.isNull()) {
                std::fprintf(stderr, "figure_pixels: %s is no PNG picture\n", qPrintable(names[i]));
                failed = true;
                continue;
            }
            image = image.convertToFormat(QImage::Format_RGBA8888);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            const qsizetype row = qsizetype(image.width()) * 4;
            for (int y = 0; y < image.height(); ++y)
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), row));
            lines[static_cast<std::size_t>(i)] = names[i].toStdString() + " " + std::to_string(image.width()) + "x" +
                                                 std::to_string(image.height()) + " " +
                                                 hash.result().toHex().toStdString();
        }
    };
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    if (failed)
        return 1;
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
