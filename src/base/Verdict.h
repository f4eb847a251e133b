#pragma once

// What a test's self-discharge rate says of the Object against the lab's two limits;
// the analysis gives it, the alarms and every display take it.
enum class Verdict {
    NoData, // "нет данных": no rate, or no usable limits
    Pass, // ГОДЕН: rate at or below the pass limit
    Warning, // ВНИМАНИЕ: above it, at or below the warning limit
    Fail, // БРАК: above the warning limit
};
