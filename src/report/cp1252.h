#pragma once
// Windows-1252, the 8-bit code page of RTF's \'hh escapes and of older
// report files: conversion to and from UTF-16 code units.

#include <QByteArray>
#include <QString>

namespace korvane {

// The character of one Windows-1252 byte (undefined bytes map to themselves,
// as Latin-1 would).
char16_t Cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a character, or -1 when the code page has none.
int UnicodeToCp1252(char16_t unit);

QString DecodeCp1252(const QByteArray& bytes);

} // namespace korvane
