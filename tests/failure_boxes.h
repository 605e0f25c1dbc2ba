#pragma once

// Records the failure boxes the window would show while a test runs; after
// it, a box is a failure of the test again (as test_main has it).

#include "event_loop.h"
#include "ui/event_failures.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace testboxes {

class RecordedBoxes {
public:
    RecordedBoxes()
    {
        pq::SetFailureBox([this](const QString& text) { told << text; });
    }
    ~RecordedBoxes()
    {
        testloop::ProcessUntil([] { return !pq::TellingAFailure(); }, 5000);
        pq::SetFailureBox([](const QString& text) { ADD_FAILURE() << "an event handler threw: " << text.toStdString(); });
    }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    QStringList told;
};

} // namespace testboxes
