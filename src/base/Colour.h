#pragma once

#include <QtGlobal>

// Colours travel and are stored as 0x00BBGGRR: red in the lowest byte. The core
// keeps them as plain values; only the window turns them into QColor.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

constexpr Rgb rgbFromBgr(quint32 bgr)
{
    return {int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)};
}

constexpr quint32 bgrFromRgb(const Rgb &c)
{
    return quint32(c.red & 0xFF) | (quint32(c.green & 0xFF) << 8) | (quint32(c.blue & 0xFF) << 16);
}
