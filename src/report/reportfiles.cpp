/*
 * Keeps disk access and text encoding apart: one pair of functions moves raw bytes, another
 * converts between bytes and text.
 */
#include "report/reportfiles.h"

#include "model/ezel_exception.h"
#include "report/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace korvane {

namespace {

// The absolute path shows the user which folder a relative name referred to.
std::string Quoted(const QString& path) { return "\"" + QFileInfo(path).absoluteFilePath().toStdString() + "\""; }

} // namespace

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open file " + Quoted(path) + ". " + f.errorString().toStdString());
    QByteArray bytes = f.readAll();
    // readAll has no failure result of its own, so a read that broke off shows only in error().
    if (f.error() != QFileDevice::NoError)
        throw EInOutError("Cannot read file " + Quoted(path) + ". " + f.errorString().toStdString());
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError("Cannot create file " + Quoted(path) + ". " + f.errorString().toStdString());
    // After a short write commit() is not reached, and QSaveFile drops its temporary file, leaving
    // the old one in place.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw EInOutError("Cannot write file " + Quoted(path) + ". " + f.errorString().toStdString());
}

QString DecodeReportText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error too: a final lone 0xE9 sends
    // the whole text to Windows-1252, where it is "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = DecodeCp1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QByteArray EncodeReportText(const QString& plainText) { return (plainText + u'\n').toUtf8(); }

QString WithDefaultSuffix(const QString& path, const QString& suffix)
{
    // With suffix "rtf", "report" becomes "report.rtf" and "report.txt" stays. An empty path, as
    // from a cancelled dialog, must stay empty, and a path ending in a slash names no file.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'.' + suffix;
}

} // namespace korvane
