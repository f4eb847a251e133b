// Arbitrary byte streams in arbitrary read sizes through the receive path.
#include "link/LinkEvents.h"
#include "link/LinkPort.h"
#include "link/Receiver.h"
#include "link/StationState.h"
#include "results/ResultsLines.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// Serves the input in reads whose sizes the input's first bytes choose.
class ScriptedPort : public LinkPort, public LinkEvents {
public:
    ScriptedPort(const quint8 *data, size_t size) : m_data(data), m_size(size) { }

    qint64 receive(char *buffer, qint64 maxSize) override
    {
        if (m_pos >= m_size)
            return 0;
        const size_t chunk = std::min<size_t>({size_t(m_data[m_pos]) * 37 + 1, m_size - m_pos, size_t(maxSize)});
        std::memcpy(buffer, m_data + m_pos, chunk);
        m_pos += chunk;
        return qint64(chunk);
    }
    void sendFrame(const frame::Bytes &) override { }
    bool manualModeSelected() const override { return m_pos % 2; }
    bool measurementTaken(long double days, double volts, quint16) override
    {
        (void)measurementLine(days, volts, QLocale::c());
        return m_pos % 3 != 0; // now and then a measurement that could not be kept
    }
    bool exhausted() const { return m_pos >= m_size; }

private:
    const quint8 *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const quint8 *data, size_t size)
{
    StationState state;
    state.resultsFileName = QStringLiteral("fuzz.txt");
    ScriptedPort port(data, size);
    Receiver receiver(state, port, &port);
    for (int tick = 0; !port.exhausted(); ++tick) {
        receiver.receiveTick();
        if (tick % 20 == 0)
            receiver.watchdogTick();
        if (tick % 97 == 96)
            receiver.resetCarry();
    }
    return 0;
}
