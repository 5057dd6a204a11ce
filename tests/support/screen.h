#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace testing_support {

// The literal places and sizes of the window tests are worked out by hand for the offscreen
// platform's one screen: 800 by 800 pixels, all of them free, at 96 dots per inch, which is
// 15 twips to a pixel and 12000 by 12000 twips in all. Called from a fixture's SetUp, so that
// on any other screen the tests stop here instead of comparing with numbers made for this one.
inline void AssertTheOffscreenScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 800, 800))
        << "the expected places assume the 800 by 800 pixel offscreen screen";
    ASSERT_EQ(screen->logicalDotsPerInch(), 96.0) << "the expected sizes assume 15 twips a pixel";
}

}  // namespace testing_support
