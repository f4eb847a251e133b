// Any bytes as Settings.bin: the reader must never fail badly, whatever it
// accepts must be written back and read again unchanged, and the code page
// must give every byte back as it was.
#include "base/TextFile.h"
#include "station/SettingsBinFile.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const quint8 *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (textfile::toWindows1251(textfile::fromWindows1251(bytes)) != bytes)
        std::abort();
    const settingsbin::ParseResult parsed =
        settingsbin::parseSettingsLines(textfile::decodeLines(bytes), SettingsBin{});
    if (!parsed.ok())
        return 0;
    const settingsbin::ParseResult again =
        settingsbin::parseSettingsLines(settingsbin::settingsLines(parsed.values), {});
    if (!again.ok() || !(again.values == parsed.values))
        std::abort();
    return 0;
}
