#pragma once

// Header-only so that tests/support itself needs no view library; suites that
// include it link tamlo_ui_components.
#include "ui/components/Motion.h"
#include "ui/components/ViewKit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace tamlo::test {

// A view suite's fixture: the bundled fonts and palette in place, and every
// animation reduced to its end state so a test sees settled views without waiting.
class ViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(installViewKit()) << "the bundled fonts did not load";
        Motion::setAnimationsEnabled(false);
    }
    static void TearDownTestSuite() { Motion::setAnimationsEnabled(true); }

    // Every deleteLater and queued step so far has run.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace tamlo::test
