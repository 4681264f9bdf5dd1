#pragma once
// Reading and writing the report's files. Failures throw EInOutError with a
// message for the user; a file being written is replaced only when the whole
// content has been written.

#include <QByteArray>
#include <QString>

namespace korvane {

QByteArray ReadWholeFile(const QString& path);
void WriteWholeFile(const QString& path, const QByteArray& bytes);

// Text of a report file: UTF-8, or Windows-1252 when the bytes are no valid
// UTF-8 (reports written by older programs). A byte-order mark is dropped.
QString DecodeReportText(const QByteArray& bytes);

// The editor's text as saved: UTF-8, followed by one line break.
QByteArray EncodeReportText(const QString& plainText);

// The path with `suffix` (without dot) appended when its file name has no
// extension at all.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

} // namespace korvane
