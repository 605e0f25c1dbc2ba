#pragma once

// What oil pastel's run works with: its settings, each step's values, where
// the run is, and the placements planned ahead.

#include "effects/painting/oil_pastel/probe.h"

#include <array>
#include <cstdint>

namespace pq::oil_pastel {

constexpr int kOilPastelSteps = 1000;
constexpr int kMostTries = 8; // quality / 15 + 1
// Placements planned ahead, at most.
constexpr int kMostPlanned = 256;

struct Settings {
    int density = 0;
    int minSize = 0;
    int maxSize = 0;
    int groups = 0;
    float opacity = 1.0f;
    int tries = 1;
};

// What one step of the run works with.
struct StepValues {
    int step = 0;
    int size = 0;
    int first = 0, last = 0; // the stamp window, rows and columns
    int sampling = 1;        // gain on every sampling-th row and column
    int extra = 0;           // placements per group beyond the first
    int groups = 0;
    int clusters = 1;
    int reach = 1;
    int penalty = 0;
    int64_t accept = 0;
    int tries = 1;
};

// Where the run is: its step, the step's values, and the group and
// placement within it.
struct Cursor {
    int step = kOilPastelSteps;
    bool inStep = false;
    StepValues sv;
    int group = 0;
    bool inGroup = false;
    int extra = 0;
};

// One placement as planned: where its probe put it, the tries it drew and
// the generator around them.
struct Planned {
    StepValues sv;
    Cursor atPlan;           // the cursor the plan started from
    uint32_t seedAtPlan = 0; // the generator then
    bool found = false;
    int x = 0, y = 0;
    ProbeTrail trail;
    std::array<int, kMostTries> cells{};
    std::array<double, kMostTries> angles{};
    uint32_t seedAfterProbe = 0;
    uint32_t seedAfterPlan = 0; // every try drawn
    Cursor after;               // the cursor once this placement is done
    int laid = 0; // the stamps laid when it was planned
};

} // namespace pq::oil_pastel
