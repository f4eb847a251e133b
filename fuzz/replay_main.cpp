// Replays kept fuzz inputs as a plain test: every file of the given folders once,
// then a short run of random mutations of them (FUZZ_SMOKE_SECONDS, default 2), so
// the suite shakes each input kind a little without the fuzzer's own build. The
// input under test is written to last-input.bin first, to be kept if it fails.
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const quint8 *data, size_t size);

namespace {

using Bytes = std::vector<char>;

void run(const Bytes &bytes, bool keepCopy)
{
    if (keepCopy)
        std::ofstream("last-input.bin", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    LLVMFuzzerTestOneInput(reinterpret_cast<const quint8 *>(bytes.data()), bytes.size());
}

Bytes mutate(Bytes bytes, std::mt19937_64 &random)
{
    const int edits = 1 + int(random() % 8);
    for (int i = 0; i < edits; ++i) {
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 4) {
        case 0:
            if (!bytes.empty())
                bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
            break;
        case 1: bytes.insert(bytes.begin() + qsizetype(at), char(random())); break;
        case 2:
            if (!bytes.empty())
                bytes.erase(bytes.begin() + qsizetype(at));
            break;
        default: {
            const size_t length = bytes.empty() ? 0 : random() % (bytes.size() - at);
            bytes.insert(bytes.end(), bytes.begin() + qsizetype(at), bytes.begin() + qsizetype(at + length));
        }
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Bytes> inputs{Bytes{}};
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i]))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const Bytes &input : inputs)
        run(input, false);

    const char *seconds = std::getenv("FUZZ_SMOKE_SECONDS");
    const auto budget = std::chrono::duration<double>(seconds ? std::atof(seconds) : 2.0);
    const auto seed = std::random_device{}();
    std::mt19937_64 random(seed);
    const auto start = std::chrono::steady_clock::now();
    long mutations = 0;
    while (std::chrono::steady_clock::now() - start < budget) {
        run(mutate(inputs[random() % inputs.size()], random), true);
        ++mutations;
    }
    std::remove("last-input.bin");
    std::printf("replayed %zu kept inputs and %ld mutations (seed %u)\n", inputs.size(), mutations, seed);
    std::printf("%zu passed, 0 failed\n", inputs.size() + size_t(mutations));
    return 0;
}
