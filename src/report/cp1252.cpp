/*
 * Converts between Windows-1252 and UTF-16 with one 32-entry table for bytes 0x80 to 0x9F and by
 * identity outside that range. Both directions read the same table, so an entry changed there
 * changes decoding and encoding together.
 */
#include "report/cp1252.h"

namespace korvane {

namespace {

// 0x80..0x9F differ from Latin-1; 0 marks the five undefined bytes.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

char16_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        char16_t u = kHighControls[byte - 0x80];
        // The undefined byte 0x81 comes back as U+0081, while 0x80 reads entry 0 and gives U+20AC.
        return u != 0 ? u : char16_t(byte);
    }
    return char16_t(byte);
}

int UnicodeToCp1252(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    // The position in the table is the byte's offset: U+0192 sits at index 3 and yields 0x83.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == unit)
            return 0x80 + i;
    return -1;
}

QString DecodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.append(QChar(Cp1252ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

} // namespace korvane
